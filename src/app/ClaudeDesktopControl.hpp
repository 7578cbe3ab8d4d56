#pragma once

// Claude Desktop on this computer, through its desktop entry: installed when the entry is found in
// the XDG application folders; quit by asking the user's own processes of its executable, started
// with the entry's arguments, to end (SIGTERM); opened again as the entry says, detached, without
// a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AppServices.hpp"
#include "app/DesktopEntry.hpp"

namespace mossgate {

class ClaudeDesktopControl : public DesktopClientControl {
  public:
    // `applicationFolders` empty: the XDG application folders, most important first.
    explicit ClaudeDesktopControl(std::string desktopEntryId,
                                  std::vector<std::filesystem::path> applicationFolders = {});

    // $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share and
    // /usr/share), each with "applications" appended.
    static std::vector<std::filesystem::path> xdgApplicationFolders();

    // The first readable, not hidden entry with the id.
    std::optional<DesktopEntry> entry() const;
    // The program the entry starts, found on PATH when it names no folder, links resolved.
    std::optional<std::filesystem::path> executable() const;

    bool isInstalled() const override;
    QuitResult quitAndWait(std::chrono::milliseconds bound) override;
    bool launch() override;

  private:
    std::string desktopEntryId_;
    std::vector<std::filesystem::path> applicationFolders_;
};

// The processes of this user whose executable is `executable` (from /proc; links resolved) and
// whose arguments begin with `leadingArguments`.
std::vector<int> processesRunning(const std::filesystem::path& executable,
                                  const std::vector<std::string>& leadingArguments = {});

}  // namespace mossgate
