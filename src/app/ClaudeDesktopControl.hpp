#pragma once

// Claude Desktop on this computer, through its desktop entry: installed when the entry is found in
// the XDG application folders (by its id, else by the name "Claude" or "Claude Desktop" when it
// starts Claude's program); never a terminal program's entry, nor one that a Snap or Flatpak
// dispatcher runs. Quit by asking the user's own processes of the client to end (SIGTERM), found
// as a desktop finds them: the entry's program running with the entry's arguments, directly or as
// a script under its interpreter (never by a program other software shares: a shell, an
// interpreter, `env`, the AppImage runtime); for an AppImage, what runs from the mount of the
// entry's AppImage; a process the desktop launched from the entry or from its autostart copy; or
// the one it (or systemd) started in a unit of the entry; with, below them, what runs the client's
// own program, and what a launcher script of the client started. The AppImage runtime serving the
// mount is never asked: it ends once the mount is unused. Opened again as the entry says,
// detached, marked as launched from the entry as the desktop marks what it launches.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppServices.hpp"
#include "app/DesktopEntry.hpp"

namespace mossgate {

class ClaudeDesktopControl : public DesktopClientControl {
  public:
    // Where a process's cgroup membership is read; /proc/PID/cgroup when empty.
    using CgroupFile = std::function<std::filesystem::path(int pid)>;
    // `applicationFolders` empty: the XDG application folders, most important first;
    // `autostartFolders` empty: the XDG autostart folders.
    explicit ClaudeDesktopControl(std::string desktopEntryId,
                                  std::vector<std::filesystem::path> applicationFolders = {},
                                  CgroupFile cgroupFile = {}, std::vector<std::filesystem::path> autostartFolders = {});

    // $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS (else /usr/local/share and
    // /usr/share), each with "applications" appended.
    static std::vector<std::filesystem::path> xdgApplicationFolders();
    // $XDG_CONFIG_HOME (else ~/.config), then each of $XDG_CONFIG_DIRS (else /etc/xdg), each with
    // "autostart" appended.
    static std::vector<std::filesystem::path> xdgAutostartFolders();

    struct Located {
        std::filesystem::path file;
        std::string id;  // the desktop-file id: the path inside its folder, '/' turned into '-'
        DesktopEntry entry;
    };
    // The entry that counts as Claude Desktop: the one with the id, else the first one named
    // "Claude" or "Claude Desktop" that starts Claude's program (`claude`, `claude-desktop`, a
    // Claude AppImage; never a browser's web-app shortcut); hidden entries, terminal ones, those a
    // Snap or Flatpak dispatcher runs and those whose TryExec is missing do not count, and an entry
    // hides those with its id in later folders.
    std::optional<Located> locate() const;
    std::optional<DesktopEntry> entry() const;
    // The program the entry starts (after an `env` prefix), found on PATH when it names no folder,
    // links resolved.
    std::optional<std::filesystem::path> executable() const;
    // The client's own processes now (never the other programs it started).
    std::vector<int> runningProcesses() const;

    bool isInstalled() const override;
    QuitResult quitAndWait(std::chrono::milliseconds bound) override;
    bool launch() override;

  private:
    std::vector<std::filesystem::path> folders() const;
    std::vector<std::filesystem::path> autostartFolders() const;

    std::string desktopEntryId_;
    std::vector<std::filesystem::path> applicationFolders_;
    CgroupFile cgroupFile_;
    std::vector<std::filesystem::path> autostartFolders_;
};

// The processes of this user that run `executable` (links resolved) with arguments that begin
// with `leadingArguments`: as their executable, or as the script their interpreter runs.
std::vector<int> processesRunning(const std::filesystem::path& executable,
                                  const std::vector<std::string>& leadingArguments = {});

}  // namespace mossgate
