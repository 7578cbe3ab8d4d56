#include "imap/HostLookup.hpp"

#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace mossgate {

struct HostLookup::State {
    State(std::string h, std::string s, std::function<void()> f)
        : host(std::move(h)), service(std::move(s)), finished(std::move(f)) {}

    const std::string host;
    const std::string service;
    std::mutex lock;  // guards what follows
    bool givenUp = false;
    std::optional<Outcome> outcome;
    std::function<void()> finished;
};

// The process's look-up threads and the look-ups waiting for one. Every thread holds the pool, so
// a thread still in getaddrinfo when the process ends finds it intact after the statics are gone.
struct HostLookup::Pool {
    std::mutex lock;  // guards what follows; never held together with a State's
    std::deque<std::shared_ptr<State>> waiting;
    int threads = 0;
};

namespace {

using Outcome = HostLookup::Outcome;

// Both families, TCP, no flags: what Asio's resolver asks for a TCP client.
Outcome lookUp(const std::string& host, const std::string& service) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    Outcome outcome;
    errno = 0;
    outcome.status = ::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.empty() ? nullptr : service.c_str(),
                                   &hints, &found);
    outcome.systemError = errno;
    if (outcome.status != 0) return outcome;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
    try {
        for (const addrinfo* a = found; a; a = a->ai_next) {
            if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
            if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
            HostLookup::Address address;
            std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
            address.length = a->ai_addrlen;
            outcome.addresses.push_back(address);
        }
    } catch (const std::bad_alloc&) {
        return Outcome{EAI_MEMORY, 0, {}};
    }
    return outcome;
}

void complete(HostLookup::State& state) noexcept {
    {
        std::lock_guard guard(state.lock);
        if (state.givenUp) return;
    }
    Outcome outcome = lookUp(state.host, state.service);
    std::lock_guard guard(state.lock);
    if (state.givenUp) return;
    state.outcome = std::move(outcome);
    // Under the lock: the asker, giving up, waits until this has returned.
    try {
        if (state.finished) state.finished();
    } catch (...) {
    }
    state.finished = nullptr;
}

// One thread's work: the waiting look-ups, one after the other, until none is left.
void serve(std::shared_ptr<HostLookup::Pool> pool) noexcept {
    for (;;) {
        std::shared_ptr<HostLookup::State> next;
        {
            std::lock_guard guard(pool->lock);
            if (pool->waiting.empty()) {
                --pool->threads;
                return;
            }
            next = std::move(pool->waiting.front());
            pool->waiting.pop_front();
        }
        complete(*next);
    }
}

std::shared_ptr<HostLookup::Pool> processPool() {
    static const std::shared_ptr<HostLookup::Pool> pool = std::make_shared<HostLookup::Pool>();
    return pool;
}

}  // namespace

HostLookup::HostLookup(std::string host, std::string service, std::function<void()> finished)
    : pool_(processPool()), state_(std::make_shared<State>(std::move(host), std::move(service), std::move(finished))) {
    std::optional<int> cannotStart;
    {
        std::lock_guard guard(pool_->lock);
        pool_->waiting.push_back(state_);
        if (pool_->threads < maxThreads) {
            try {
                std::thread(serve, pool_).detach();
                ++pool_->threads;
            } catch (const std::system_error& e) {
                // A thread that runs takes this look-up in its turn.
                if (pool_->threads == 0) {
                    pool_->waiting.pop_back();
                    cannotStart = e.code().value();
                }
            }
        }
    }
    if (cannotStart) {
        std::lock_guard guard(state_->lock);
        state_->outcome = Outcome{EAI_SYSTEM, *cannotStart, {}};
        state_->finished = nullptr;
    }
}

HostLookup::~HostLookup() {
    abandon();
}

std::optional<HostLookup::Outcome> HostLookup::outcome() const {
    if (!state_) return std::nullopt;
    std::lock_guard guard(state_->lock);
    return state_->outcome;
}

void HostLookup::abandon() noexcept {
    if (!state_) return;
    std::function<void()> dropped;
    {
        std::lock_guard guard(state_->lock);
        state_->givenUp = true;
        dropped = std::move(state_->finished);
        state_->finished = nullptr;
    }
    {
        std::lock_guard guard(pool_->lock);
        std::erase(pool_->waiting, state_);
    }
    state_.reset();
}

}  // namespace mossgate
