#pragma once

// The user's D-Bus session bus, where the keyring lives, for a process started without one
// announced. MCP clients start the helper with only HOME, LOGNAME, PATH, SHELL, TERM and USER; GLib
// alone would then look in ~/.cache/bus and try to autolaunch a bus over X11, while on a systemd
// desktop the user's bus is at /run/user/<uid>/bus. Only a bus that is the user's own is taken, and
// none is ever started: with none announced, the keyring is not asked at all (secretServiceBackend).
//
//   int main() { SessionBus::announce(); ... }   // first thing, before any thread and GLib

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate::SessionBus {

inline constexpr std::string_view addressVariable = "DBUS_SESSION_BUS_ADDRESS";

// Where the user's bus is looked for when no address is announced: `runtimeDir`/bus when that is
// an absolute folder (XDG_RUNTIME_DIR), else /run/user/<user>/bus.
std::filesystem::path candidate(const char* runtimeDir, uid_t user);

// A socket owned by `user`, in a folder owned by `user` that no one else can write: nobody else can
// have put it there or can swap it. Links are not followed.
bool isUsersBus(const std::filesystem::path& socket, uid_t user);

// The D-Bus address of a socket path ("unix:path=", the bytes D-Bus leaves as they are, the rest
// %-escaped).
std::string unixAddress(const std::filesystem::path& socket);

// The address to announce for this environment: none when `address` (DBUS_SESSION_BUS_ADDRESS) is
// already set, or when the candidate is no bus of the user's.
std::optional<std::string> resolve(const char* address, const char* runtimeDir, uid_t user);

// Sets DBUS_SESSION_BUS_ADDRESS from resolve() on this process's environment. It changes the
// environment, so it runs at start, before any thread and before GLib is first used.
void announce();

// True when DBUS_SESSION_BUS_ADDRESS is set (by whoever started us, or by announce()).
bool isAnnounced();

// Why the keyring could not be reached without a bus, and what the user can do about it.
std::string notFoundMessage();

}  // namespace mossgate::SessionBus
