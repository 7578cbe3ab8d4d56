#pragma once

// The outside world of the setup app's state, behind small interfaces so the state runs headless
// in tests with stand-ins. The real ones are LinuxDesktopServices and ClaudeDesktopControl.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/AppConfig.hpp"
#include "imap/IMAPClient.hpp"

namespace mossgate {

// Clipboard, browser and file manager. Calls never fail visibly.
class DesktopServices {
  public:
    virtual ~DesktopServices() = default;
    virtual void copyText(const std::string& text) = 0;
    // Opens an http(s) address in the user's default browser.
    virtual void openURL(const std::string& address) = 0;
    // Shows the file selected in the file manager (it need not exist), else opens its folder.
    virtual void revealFile(const std::filesystem::path& file) = 0;
};

// The desktop AI client (Claude Desktop): whether it is installed, asking it to quit, opening it.
// quitAndWait blocks; the state calls it off the main thread.
class DesktopClientControl {
  public:
    enum class QuitResult { notRunning, quit, stillRunning };

    virtual ~DesktopClientControl() = default;
    virtual bool isInstalled() const = 0;
    // Asks every running instance of the same user to end and waits at most `bound` for them.
    virtual QuitResult quitAndWait(std::chrono::milliseconds bound) = 0;
    // Starts it detached; false when it could not be started.
    virtual bool launch() = 0;
};

// Makes the IMAP client of a connection test (a stand-in in tests).
using IMAPClientFactory = std::function<std::unique_ptr<IMAPClient>(const AppConfig&, const std::string& password)>;

}  // namespace mossgate
