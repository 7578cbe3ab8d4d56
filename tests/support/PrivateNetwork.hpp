#pragma once

// What the tests that run in a network and mount namespace of their own (in-private-network.sh)
// share: the check that they do, the loopback interface brought up, and a name server that never
// answers.
//
//   if (const auto shared = notPrivate()) FAIL() << *shared;
//   bringLoopbackUp();
//   BindMount hosts(workFolder / "hosts", "/etc/hosts");   // a file of the test's own in place
//   UnansweredNameServer dns(workFolder);   // every look-up of a name not in /etc/hosts hangs

#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "support/DroppingListener.hpp"

namespace mossgate::testsupport {

inline std::string namespaceOf(const std::string& process, const char* kind) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + process + "/ns/" + kind, ec).string();
}

// Only inside namespaces of its own may a test bring interfaces up or mount over /etc files.
inline std::optional<std::string> notPrivate() {
    for (const char* kind : {"mnt", "net"}) {
        const std::string own = namespaceOf("self", kind);
        if (own.empty() || own == namespaceOf("1", kind)) {
            return std::string("not in a private ") + kind + " namespace (" + own + ")";
        }
    }
    return std::nullopt;
}

inline void bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags |= IFF_UP;
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    const int error = errno;
    ::close(fd);
    if (!up) throw std::runtime_error(std::string("cannot bring lo up: ") + std::strerror(error));
}

// A file mounted over another for as long as the object lives.
class BindMount {
  public:
    BindMount(const std::filesystem::path& file, std::string target) : target_(std::move(target)) {
        if (::mount(file.c_str(), target_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            throw std::runtime_error("cannot mount over " + target_ + ": " + std::strerror(errno));
        }
    }
    ~BindMount() { ::umount2(target_.c_str(), MNT_DETACH); }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

  private:
    std::string target_;
};

// A name server that takes every query and does not answer, as one behind a dead route, until it
// is told to: a UDP socket on 127.0.0.9:53 that reads nothing (so no port-unreachable answer ends
// the wait either), the only server of an /etc/resolv.conf of its own that asks three times, 20
// seconds each. A look-up of a name that /etc/hosts does not hold then takes a minute. Needs the
// private namespaces with the loopback interface up; the mount and the socket go with the object.
class UnansweredNameServer {
  public:
    static constexpr const char* address = "127.0.0.9";

    explicit UnansweredNameServer(const std::filesystem::path& folder) : fd_(bound()), config_(configured(folder)) {}
    ~UnansweredNameServer() { ::close(fd_); }
    UnansweredNameServer(const UnansweredNameServer&) = delete;
    UnansweredNameServer& operator=(const UnansweredNameServer&) = delete;

    // A query has come in and is left unanswered: what was waited for was this server.
    bool asked() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

    // From now on answers every query, those waiting and those to come, that the name does not
    // exist, until `done` holds or `within` has passed; whether `done` held. `done` is asked again
    // every few milliseconds, as what it waits for may come without a query.
    bool answerNoSuchNameUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            answerWaiting();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }

    // The names of the queries answered so far.
    const std::set<std::string>& namesAnswered() const { return names_; }

  private:
    void answerWaiting() {
        for (;;) {
            unsigned char query[512];
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(fd_, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) return;
            const std::string reply = noSuchName(query, static_cast<std::size_t>(n));
            if (!reply.empty()) {
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), length);
            }
        }
    }

    // The query's header and question, marked as a response with the code NXDOMAIN; empty for a
    // datagram that is no query.
    std::string noSuchName(const unsigned char* query, std::size_t n) {
        constexpr std::size_t header = 12;
        if (n < header) return {};
        std::size_t at = header;
        std::string name;
        while (at < n && query[at] != 0) {
            const std::size_t label = query[at];
            if (label > 63 || at + 1 + label > n) return {};
            if (!name.empty()) name += '.';
            name.append(reinterpret_cast<const char*>(query) + at + 1, label);
            at += 1 + label;
        }
        if (at + 5 > n) return {};  // the root label, the type and the class
        at += 5;
        names_.insert(name);
        std::string reply(reinterpret_cast<const char*>(query), at);
        reply[2] = static_cast<char>(0x80 | (query[2] & 0x79));    // a response; the query's opcode and RD bit
        reply[3] = static_cast<char>(0x80 | 3);                    // recursion available; no such name
        const unsigned char counts[8] = {0, 1, 0, 0, 0, 0, 0, 0};  // the one question, no records
        reply.replace(4, 8, reinterpret_cast<const char*>(counts), 8);
        return reply;
    }

    static int bound() {
        const SocketAddress at(address, 53);
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        if (::bind(fd, at.get(), at.length) != 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd);
            throw std::runtime_error("cannot bind " + std::string(address) + ":53: " + reason);
        }
        return fd;
    }
    BindMount configured(const std::filesystem::path& folder) {
        std::ofstream(folder / "resolv.conf") << "nameserver " << address << "\noptions timeout:20 attempts:3\n";
        try {
            return BindMount(folder / "resolv.conf", "/etc/resolv.conf");
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }

    int fd_;
    BindMount config_;
    std::set<std::string> names_;
};

}  // namespace mossgate::testsupport
