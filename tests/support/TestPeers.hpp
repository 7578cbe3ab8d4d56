#pragma once

// Up-front checks for the real peers some tests need, so a test run without them fails at once
// with what is missing instead of waiting for a password store or a server that never answers.
//
//   the keyring  gnome-keyring in a private D-Bus session: scripts/with-keyring.sh
//   Dovecot      the CTest fixtures `dovecot` and `dovecot_nomove` (tests/support/dovecot.cmake)
//
// Each check gives none when the peer is there, else the message to fail with. The C++ tests call
// them before they touch the peer; CTest runs the same keyring check as the setup of the fixture
// `keyring` (keyring.cmake), which every test that uses the keyring requires.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate::testsupport {

struct TestPeers {
    // The session's gnome-keyring: with-keyring.sh sets MOSSGATE_TEST_KEYRING and starts a private
    // bus; without both, libsecret would reach the user's own keyring or no bus at all.
    static std::optional<std::string> missingKeyring() {
        const std::string hint = "this test needs the test keyring: run it under scripts/with-keyring.sh";
        const char* flag = std::getenv("MOSSGATE_TEST_KEYRING");
        if (!flag || !*flag || std::string_view(flag) == "0") return hint + " (MOSSGATE_TEST_KEYRING is not set)";
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!address || !*address) return hint + " (DBUS_SESSION_BUS_ADDRESS is not set)";
        if (!sessionBusAnswers(address)) return hint + " (no D-Bus session bus at " + std::string(address) + ")";
        return std::nullopt;
    }

    // The env file of a Dovecot fixture, named by `variable` (MOSSGATE_DOVECOT_ENV or
    // MOSSGATE_DOVECOT_NOMOVE_ENV, which mossgate_use_dovecot sets).
    static std::optional<std::string> missingDovecot(const char* variable) {
        const std::string hint = std::string("this test needs the test Dovecot: run it through ctest, whose ") +
                                 "dovecot fixtures start it and set " + variable;
        const char* path = std::getenv(variable);
        if (!path || !*path) return hint + " (" + variable + " is not set)";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return hint + " (no env file at " + path + ")";
        return std::nullopt;
    }

  private:
    // Connects to the first unix socket the address names; a local connect answers at once.
    // Addresses of other kinds are taken on trust.
    static bool sessionBusAnswers(std::string_view address) {
        address = address.substr(0, address.find(';'));
        if (address.substr(0, 5) != "unix:") return true;
        address.remove_prefix(5);
        sockaddr_un socketAddress{};
        socketAddress.sun_family = AF_UNIX;
        std::size_t offset = 0;  // 1 for an abstract name, which starts with a NUL byte
        std::string_view name;
        while (!address.empty()) {
            const std::string_view pair = address.substr(0, address.find(','));
            address.remove_prefix(std::min(address.size(), pair.size() + 1));
            if (pair.substr(0, 5) == "path=") {
                name = pair.substr(5);
            } else if (pair.substr(0, 9) == "abstract=") {
                name = pair.substr(9);
                offset = 1;
            }
        }
        if (name.empty() || offset + name.size() >= sizeof socketAddress.sun_path) return true;
        std::memcpy(socketAddress.sun_path + offset, name.data(), name.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), length) == 0;
        ::close(fd);
        return connected;
    }
};

}  // namespace mossgate::testsupport
