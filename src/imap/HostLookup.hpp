#pragma once

// HostLookup: the addresses of a host name, looked up with getaddrinfo on a thread apart from the
// asker's, so that the one who asked may stop waiting. getaddrinfo cannot be cancelled: with a name server that
// never answers it takes as long as resolv.conf allows (a minute, say). A look-up given up on runs
// on by itself and its answer is dropped; nothing waits for it, not even the process's exit.
//
// The look-ups of a process share at most maxThreads threads; one beyond them waits until a
// thread is free, unless it is given up on first. A thread with nothing left to do ends.
//
//   HostLookup lookup("imap.example.com", "993", [&] { wake the asker });
//   ... later, on the asker's side: lookup.outcome()

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mossgate {

class HostLookup {
  public:
    // Look-ups that hang hold their thread; a few hanging at once must leave room for one that works.
    static constexpr int maxThreads = 8;

    struct Address {
        sockaddr_storage storage{};
        socklen_t length = 0;
    };
    struct Outcome {
        int status = 0;                  // getaddrinfo's: 0, or an EAI_ code
        int systemError = 0;             // errno, for EAI_SYSTEM
        std::vector<Address> addresses;  // the IPv4 and IPv6 stream addresses, in getaddrinfo's order
    };

    // Starts looking up the TCP addresses of host (any family) for service (a port number or name).
    // `finished` is called once, on the look-up's thread, when the outcome is there, unless the
    // look-up was given up on before; it must return quickly and not touch this object. Where no
    // thread can be started, the outcome is there at once (EAI_SYSTEM) and `finished` is not called.
    HostLookup(std::string host, std::string service, std::function<void()> finished);
    // Gives up.
    ~HostLookup();

    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // None while the look-up runs, or once it was given up on.
    std::optional<Outcome> outcome() const;

    // Stops waiting: once this returns, `finished` is neither running nor ever called, and a look-up
    // that has not started yet never starts.
    void abandon() noexcept;

    // What the asker and the look-up's thread share, and the threads with their waiting look-ups.
    struct State;
    struct Pool;

  private:
    std::shared_ptr<Pool> pool_;
    std::shared_ptr<State> state_;
};

}  // namespace mossgate
