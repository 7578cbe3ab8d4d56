/*
 * Finds the user's D-Bus session socket for a process whose environment names none, and publishes
 * it as DBUS_SESSION_BUS_ADDRESS. resolve() chains the steps: it stops when an address is already
 * set, takes the path from candidate(), accepts it only when isUsersBus() finds a socket and
 * folder owned by the user, and encodes it with unixAddress(). announce() writes the result into
 * the environment, and isAnnounced() and notFoundMessage() read the same variables afterwards.
 */
#include "core/SessionBus.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace mossgate::SessionBus {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset, so an exported but empty address still lets announce() look
// for the user's bus.
bool isSet(const char* value) {
    return value && value[0] != '\0';
}

}  // namespace

fs::path candidate(const char* runtimeDir, uid_t user) {
    // A relative XDG_RUNTIME_DIR is no runtime folder; the variable is then as good as unset.
    if (isSet(runtimeDir) && runtimeDir[0] == '/') return fs::path(runtimeDir) / "bus";
    return fs::path("/run/user") / std::to_string(user) / "bus";
}

bool isUsersBus(const fs::path& socket, uid_t user) {
    struct stat entry {};
    // lstat does not follow links, so a symbolic link at the socket's path fails the socket-type
    // test instead of being resolved.
    if (::lstat(socket.c_str(), &entry) != 0 || !S_ISSOCK(entry.st_mode) || entry.st_uid != user) return false;
    struct stat folder {};
    const fs::path parent = socket.parent_path();
    if (::lstat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != user) return false;
    // The group-write and other-write bits must both be clear; the owner may write.
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string unixAddress(const fs::path& socket) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "unix:path=";
    for (const char c : socket.string()) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes outside this set become %hh from their high and low nibbles, so a space gives %20
        // while /run/user/1000/bus passes through unchanged.
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' || byte == '/' || byte == '.' ||
                           byte == '*';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    return out;
}

std::optional<std::string> resolve(const char* address, const char* runtimeDir, uid_t user) {
    // An address that is already set is never replaced, so setenv in announce() only ever fills an
    // empty variable.
    if (isSet(address)) return std::nullopt;
    const fs::path socket = candidate(runtimeDir, user);
    if (!isUsersBus(socket, user)) return std::nullopt;
    return unixAddress(socket);
}

void announce() {
    const std::string name(addressVariable);
    if (const auto address = resolve(std::getenv(name.c_str()), std::getenv("XDG_RUNTIME_DIR"), ::geteuid()))
        ::setenv(name.c_str(), address->c_str(), 1);
}

bool isAnnounced() {
    return isSet(std::getenv(std::string(addressVariable).c_str()));
}

std::string notFoundMessage() {
    const fs::path tried = candidate(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
    return "No session bus found: " + std::string(addressVariable) + " is not set, and " + tried.string() +
           " is no bus of this user. If your desktop keeps its session bus elsewhere, add " +
           std::string(addressVariable) + " to the \"env\" of this server in the MCP client's configuration.";
}

}  // namespace mossgate::SessionBus
