#pragma once

// A TCP address that drops every packet, as a dead server or a broken route does, made without
// root: a listener with a backlog of 0 that never accepts, its queue filled by connections of its
// own. Linux then drops further SYNs silently (tcp_abort_on_overflow is 0 by default), so a connect
// to it hangs until the client gives up. Also a listener that completes TCP connections and never
// says a word (the kernel accepts into its queue; the program never takes them).
//
//   DroppingListener dead("127.0.0.2", port);   // port 0: one the kernel picks
//   SilentListener mute("::1", dead.port());

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mossgate::testsupport {

// An IPv4 or IPv6 socket address from its text and a port.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    SocketAddress(const std::string& address, int port) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(static_cast<std::uint16_t>(port));
            length = sizeof *v4;
        } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(static_cast<std::uint16_t>(port));
            length = sizeof *v6;
        } else {
            throw std::runtime_error("not an IP address: " + address);
        }
    }
    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

class SilentListener {
  public:
    SilentListener(const std::string& address, int port, int backlog = 16) : address_(address, port) {
        fd_ = ::socket(address_.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        const int on = 1;
        if (address_.family() == AF_INET6) ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (::bind(fd_, address_.get(), address_.length) != 0 || ::listen(fd_, backlog) != 0) {
            const std::string reason = std::strerror(errno);
            ::close(fd_);
            throw std::runtime_error("cannot listen on " + address + " port " + std::to_string(port) + ": " + reason);
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(address_.family() == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                                   : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
        address_ = SocketAddress(address, port_);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }

    // Connections the kernel has completed and queued, and the most it queues before it drops SYNs.
    int queued() const { return info().tcpi_unacked; }
    int backlog() const { return info().tcpi_sacked; }

  protected:
    tcp_info info() const {
        tcp_info i{};
        socklen_t length = sizeof i;
        if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &i, &length) != 0) throw std::runtime_error("TCP_INFO failed");
        return i;
    }

    SocketAddress address_;
    int fd_ = -1;
    int port_ = 0;
};

class DroppingListener : public SilentListener {
  public:
    DroppingListener(const std::string& address, int port) : SilentListener(address, port, 0) {
        try {
            fill();
        } catch (...) {
            closeFillers();
            throw;
        }
    }
    ~DroppingListener() { closeFillers(); }

  private:
    // The kernel counts the queue full once it holds more than the backlog.
    void fill() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (queued() <= backlog()) {
            const int filler = ::socket(address_.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (filler < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
            fillers_.push_back(filler);
            if (::connect(filler, address_.get(), address_.length) != 0 && errno != EINPROGRESS) {
                throw std::runtime_error(std::string("filling the queue: ") + std::strerror(errno));
            }
            while (queued() < static_cast<int>(fillers_.size())) {
                if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the queue did not fill");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    void closeFillers() {
        for (int fd : fillers_) ::close(fd);
        fillers_.clear();
    }

    std::vector<int> fillers_;
};

}  // namespace mossgate::testsupport
