// The only translation unit of the client that includes Asio and OpenSSL: each network step is
// a coroutine on this connection's own event loop, raced against a steady timer.
//
// Opening races the server's addresses (Happy Eyeballs, RFC 8305), so an address that never
// answers, a broken IPv6 route say, costs a moment rather than the whole time-out. The host name is
// looked up on a thread of HostLookup's, not by Asio's resolver: Asio cannot stop a getaddrinfo
// that hangs, and its event loop and its destruction would wait for it.

#include "imap/IMAPConnection.hpp"

#include <netdb.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstring>
#include <deque>
#include <exception>
#include <list>
#include <optional>

#include "imap/ConnectionAttemptOrder.hpp"
#include "imap/HostLookup.hpp"
#include "imap/IMAPError.hpp"
#include "imap/IMAPLineReader.hpp"

namespace mossgate {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr auto asTuple = asio::as_tuple(asio::use_awaitable);

// What is read ahead before a command at most: a server that keeps sending unasked must not hold
// the command back; the rest stays on the socket for the regular reads.
constexpr std::size_t maxReadAheadBytes = std::size_t{1} << 20;

// How long a connection attempt goes unanswered before the next address is tried beside it.
constexpr std::chrono::milliseconds connectionAttemptDelay{250};

bool isIPAddress(const std::string& host) {
    error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

// A failed look-up as Asio's resolver reports it, so its reason reads the same.
error_code lookupError(const HostLookup::Outcome& outcome) {
    switch (outcome.status) {
        case 0:
            return {};
        case EAI_AGAIN:
            return asio::error::host_not_found_try_again;
        case EAI_BADFLAGS:
            return asio::error::invalid_argument;
        case EAI_FAIL:
            return asio::error::no_recovery;
        case EAI_FAMILY:
            return asio::error::address_family_not_supported;
        case EAI_MEMORY:
            return asio::error::no_memory;
        case EAI_NONAME:
#if defined(EAI_ADDRFAMILY)
        case EAI_ADDRFAMILY:
#endif
#if defined(EAI_NODATA) && (EAI_NODATA != EAI_NONAME)
        case EAI_NODATA:
#endif
            return asio::error::host_not_found;
        case EAI_SERVICE:
            return asio::error::service_not_found;
        case EAI_SOCKTYPE:
            return asio::error::socket_type_not_supported;
        default:  // EAI_SYSTEM
            return error_code(outcome.systemError, asio::error::get_system_category());
    }
}

std::vector<tcp::endpoint> endpointsOf(const std::vector<HostLookup::Address>& addresses) {
    std::vector<tcp::endpoint> endpoints;
    for (const HostLookup::Address& address : addresses) {
        tcp::endpoint endpoint;
        if (address.length > endpoint.capacity()) continue;
        std::memcpy(endpoint.data(), &address.storage, address.length);
        endpoint.resize(address.length);
        endpoints.push_back(endpoint);
    }
    return endpoints;
}

}  // namespace

struct IMAPConnection::Impl {
    Impl(std::string h, int p, std::chrono::milliseconds t) : host(std::move(h)), port(p), timeout(t) {}

    std::string host;
    int port;
    std::chrono::milliseconds timeout;

    asio::io_context io{1};
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::optional<HostLookup> lookup;    // given up on when the opening ends, however it ends
    asio::steady_timer lookupEvent{io};  // woken when the look-up has its outcome, and by abort
    std::optional<asio::ssl::stream<tcp::socket>> stream;
    IMAPLineReader reader;
    std::deque<std::string> ready;  // complete lines taken from the reader ahead of their turn
    std::array<char, 65536> chunk{};
    bool broken = false;
    bool closed = false;

    // One TCP connection of the race that opens the connection. Attempts stay in the list until
    // the connection goes, since a closed attempt's completion may still be on its way.
    struct Attempt {
        explicit Attempt(asio::io_context& io) : socket(io) {}
        tcp::socket socket;
        bool pending = true;
        error_code error;
    };
    std::list<Attempt> attempts;
    Attempt* winner = nullptr;         // the first attempt to connect
    asio::steady_timer raceEvent{io};  // woken by every attempt's outcome, and by abort
    bool cutOff = false;               // abort ran: no further attempt starts

    bool usable() const { return stream && !closed && !broken; }

    void connect(std::optional<std::vector<tcp::endpoint>> endpoints);

    // Runs one network step to its end or to the expiry of the time-out, whichever comes first.
    // On expiry the pending operation is cut off by closing the socket; its late outcome is dropped.
    void runStep(asio::awaitable<void> step) {
        bool finished = false;
        bool timedOut = false;
        std::exception_ptr failure;
        asio::steady_timer timer(io, timeout);
        timer.async_wait([&](error_code ec) {
            if (ec || finished) return;
            timedOut = true;
            abort();
        });
        asio::co_spawn(io, std::move(step), [&](std::exception_ptr e) {
            finished = true;
            failure = e;
            timer.cancel();
        });
        io.restart();
        io.run();
        if (timedOut) {
            broken = true;
            throw IMAPError::timeout();
        }
        if (failure) std::rethrow_exception(failure);
    }

    void abort() noexcept {
        cutOff = true;
        if (lookup) lookup->abandon();
        lookupEvent.cancel();
        closeAttempts();
        raceEvent.cancel();
        if (stream) {
            error_code ec;
            stream->lowest_layer().cancel(ec);
            stream->lowest_layer().close(ec);
        }
    }

    std::string describeTLSFailure(const error_code& ec) {
        std::string text = ec.message();
        if (stream && ec.category() == asio::error::get_ssl_category()) {
            long verify = SSL_get_verify_result(stream->native_handle());
            if (verify != X509_V_OK) {
                text += ": ";
                text += X509_verify_cert_error_string(verify);
            }
        }
        return text;
    }

    void closeAttempts() noexcept {
        for (Attempt& attempt : attempts) {
            error_code ec;
            attempt.socket.close(ec);
        }
    }

    void startAttempt(const tcp::endpoint& endpoint) {
        Attempt& attempt = attempts.emplace_back(io);
        attempt.socket.async_connect(endpoint, [this, &attempt](error_code ec) {
            attempt.pending = false;
            attempt.error = ec;
            if (!ec && !winner && !cutOff && attempt.socket.is_open()) {
                winner = &attempt;
            } else {
                // Failed, or connected after another attempt had won.
                error_code ignored;
                attempt.socket.close(ignored);
            }
            raceEvent.cancel();
        });
    }

    // Starts a connection to the first endpoint, and to the next one when the attempt started last
    // has failed or has gone unanswered for the attempt delay, and so on. The first to connect
    // becomes the stream's socket; every other attempt is closed at once.
    asio::awaitable<void> race(std::vector<tcp::endpoint> endpoints) {
        if (endpoints.empty()) throw IMAPError::connectionFailed(error_code(asio::error::not_found).message());
        // However the race ends (won, lost, cut off by the time-out or by an exception), only the
        // winner's socket stays open.
        struct CloseAttempts {
            Impl& c;
            ~CloseAttempts() { c.closeAttempts(); }
        } closeAttemptsOnExit{*this};
        std::size_t next = 0;
        auto nextStart = std::chrono::steady_clock::now();
        for (;;) {
            if (cutOff) throw IMAPError::timeout();
            if (winner) break;
            const bool lastFailed = attempts.empty() || !attempts.back().pending;
            if (next < endpoints.size() && (lastFailed || std::chrono::steady_clock::now() >= nextStart)) {
                startAttempt(endpoints[next++]);
                nextStart = std::chrono::steady_clock::now() + connectionAttemptDelay;
                continue;
            }
            if (std::none_of(attempts.begin(), attempts.end(), [](const Attempt& a) { return a.pending; })) {
                throw IMAPError::connectionFailed(attempts.back().error.message());
            }
            raceEvent.expires_at(next < endpoints.size() ? nextStart : asio::steady_timer::time_point::max());
            co_await raceEvent.async_wait(asTuple);
        }
        stream->next_layer() = std::move(winner->socket);
    }

    // Waits for the look-up of the host name until it has its outcome or abort has run. The
    // look-up's thread only posts a wake-up to this loop, and never once it was given up on.
    asio::awaitable<std::vector<tcp::endpoint>> resolve() {
        lookupEvent.expires_at(asio::steady_timer::time_point::max());
        lookup.emplace(host, std::to_string(port), [this] { asio::post(io, [this] { lookupEvent.cancel(); }); });
        for (;;) {
            if (cutOff) throw IMAPError::timeout();
            if (std::optional<HostLookup::Outcome> outcome = lookup->outcome()) {
                lookup.reset();
                if (const error_code ec = lookupError(*outcome)) throw IMAPError::connectionFailed(ec.message());
                co_return endpointsOf(outcome->addresses);
            }
            co_await lookupEvent.async_wait(asTuple);
        }
    }

    // Resolves the host name unless `given` holds the addresses to try.
    asio::awaitable<void> open(std::optional<std::vector<tcp::endpoint>> given) {
        std::vector<tcp::endpoint> endpoints;
        if (given) {
            endpoints = std::move(*given);
        } else {
            endpoints = co_await resolve();
        }
        co_await race(
            connectionAttemptOrder(std::move(endpoints), [](const tcp::endpoint& e) { return e.address().is_v6(); }));
        auto [handshakeError] = co_await stream->async_handshake(asio::ssl::stream_base::client, asTuple);
        if (handshakeError) throw IMAPError::connectionFailed(describeTLSFailure(handshakeError));
    }

    asio::awaitable<void> send(std::string_view data) {
        auto [ec, written] = co_await asio::async_write(*stream, asio::buffer(data.data(), data.size()), asTuple);
        if (ec) throw IMAPError::connectionFailed(ec.message());
    }

    // Feeds the reader what has already arrived, without waiting: data OpenSSL holds, bytes Asio
    // read ahead for it, and the socket's. With the socket in non-blocking mode a synchronous read
    // returns at once; a record that has come only in part stays with OpenSSL, and an end of
    // stream is met again, both by the next receive. Nothing is left pending on the event loop,
    // so the time-outs of the regular steps are untouched.
    void readAhead() {
        auto& socket = stream->lowest_layer();
        error_code ec;
        socket.non_blocking(true, ec);
        std::size_t taken = 0;
        while (!ec && taken < maxReadAheadBytes) {
            std::size_t n = stream->read_some(asio::buffer(chunk), ec);
            reader.append(std::string_view(chunk.data(), n));
            taken += n;
        }
        error_code restored;
        socket.non_blocking(false, restored);
        if (ec && ec != asio::error::would_block && ec != asio::error::eof &&
            ec != asio::ssl::error::stream_truncated) {
            throw IMAPError::connectionFailed(ec.message());
        }
        if (restored) throw IMAPError::connectionFailed(restored.message());
    }

    asio::awaitable<void> receive(std::size_t& received) {
        auto [ec, n] = co_await stream->async_read_some(asio::buffer(chunk), asTuple);
        // A server that drops the TCP connection without close_notify has ended the stream too.
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
            received = 0;
            co_return;
        }
        if (ec) throw IMAPError::connectionFailed(ec.message());
        received = n;
    }
};

IMAPConnection::IMAPConnection(std::string host, int port, std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>(std::move(host), port, timeout)) {}

IMAPConnection::~IMAPConnection() {
    close();
}

void IMAPConnection::connect() {
    impl_->connect(std::nullopt);
}

void IMAPConnection::connectTo(const std::vector<std::string>& addresses) {
    Impl& c = *impl_;
    if (c.port < 0 || c.port > 65535) {
        throw IMAPError::connectionFailed("invalid port " + std::to_string(c.port));
    }
    std::vector<tcp::endpoint> endpoints;
    for (const std::string& address : addresses) {
        error_code ec;
        const auto parsed = asio::ip::make_address(address, ec);
        if (ec) throw IMAPError::connectionFailed(ec.message());
        endpoints.emplace_back(parsed, static_cast<unsigned short>(c.port));
    }
    c.connect(std::move(endpoints));
}

void IMAPConnection::Impl::connect(std::optional<std::vector<tcp::endpoint>> endpoints) {
    Impl& c = *this;
    if (c.port < 0 || c.port > 65535) {
        throw IMAPError::connectionFailed("invalid port " + std::to_string(c.port));
    }
    if (c.stream) throw IMAPError::connectionFailed("connection already opened");
    try {
        c.tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
        if (SSL_CTX_set_min_proto_version(c.tls.native_handle(), TLS1_2_VERSION) != 1) {
            throw IMAPError::connectionFailed("cannot require TLS 1.2");
        }
        c.tls.set_default_verify_paths();
        c.tls.set_verify_mode(asio::ssl::verify_peer);

        c.stream.emplace(c.io, c.tls);
        c.stream->set_verify_mode(asio::ssl::verify_peer);
        c.stream->set_verify_callback(
            [verifier = asio::ssl::host_name_verification(c.host)](bool preverified, asio::ssl::verify_context& ctx) {
                bool ok = verifier(preverified, ctx);
                // Asio's check fails without saying why; name the reason for the error message.
                if (!ok && preverified) X509_STORE_CTX_set_error(ctx.native_handle(), X509_V_ERR_HOSTNAME_MISMATCH);
                return ok;
            });
        // SNI carries host names only, never address literals.
        if (!isIPAddress(c.host) && SSL_set_tlsext_host_name(c.stream->native_handle(), c.host.c_str()) != 1) {
            throw IMAPError::connectionFailed("invalid host name");
        }
    } catch (const boost::system::system_error& e) {
        throw IMAPError::connectionFailed(e.code().message());
    }
    try {
        c.runStep(c.open(std::move(endpoints)));
    } catch (...) {
        c.abort();
        c.closed = true;
        throw;
    }
}

void IMAPConnection::sendBytes(std::string_view data) {
    Impl& c = *impl_;
    if (!c.usable()) throw IMAPError::connectionClosed();
    try {
        c.runStep(c.send(data));
    } catch (...) {
        c.broken = true;
        throw;
    }
}

std::string IMAPConnection::readLogicalLine() {
    Impl& c = *impl_;
    if (!c.usable()) throw IMAPError::connectionClosed();
    try {
        if (!c.ready.empty()) {
            std::string line = std::move(c.ready.front());
            c.ready.pop_front();
            return line;
        }
        for (;;) {
            if (auto line = c.reader.nextLine()) return std::move(*line);
            std::size_t received = 0;
            c.runStep(c.receive(received));
            if (received == 0) throw IMAPError::connectionClosed();
            c.reader.append(std::string_view(c.chunk.data(), received));
        }
    } catch (...) {
        c.broken = true;
        throw;
    }
}

std::optional<std::string> IMAPConnection::receivedContinuation() {
    Impl& c = *impl_;
    if (!c.usable()) throw IMAPError::connectionClosed();
    try {
        c.readAhead();
        while (auto line = c.reader.nextLine()) c.ready.push_back(std::move(*line));
    } catch (...) {
        c.broken = true;
        throw;
    }
    for (const std::string& line : c.ready)
        if (!line.empty() && line.front() == '+') return line;
    return std::nullopt;
}

void IMAPConnection::close() noexcept {
    if (!impl_) return;
    impl_->closed = true;
    impl_->abort();
}

bool IMAPConnection::isBroken() const noexcept {
    return impl_->broken;
}

void IMAPConnection::markBroken() noexcept {
    impl_->broken = true;
}

}  // namespace mossgate
