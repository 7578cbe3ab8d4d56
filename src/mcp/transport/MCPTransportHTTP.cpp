// The only translation unit of the MCP server that includes Asio: the listener and every connection
// are coroutines on one event thread; POST bodies go to a worker pool and their replies come back
// to the event thread.

// As in the IMAP client, so that both see the same Asio.
#ifndef BOOST_ASIO_NO_DEPRECATED
#define BOOST_ASIO_NO_DEPRECATED
#endif

#include "mcp/transport/MCPTransportHTTP.hpp"

#include <algorithm>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/AppLogger.hpp"
#include "core/MossgateConstants.hpp"
#include "mcp/transport/HTTPRequestReader.hpp"

namespace mossgate {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

using Category = AppLogger::Category;

constexpr auto asTuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t readChunkBytes = 65536;
// After its reply a connection reads and drops what the peer still sends, for at most this long,
// so that closing with unread bytes (an unread body, a pipelined request) does not reset the
// connection and lose the reply on the way.
constexpr auto lingerTime = std::chrono::seconds(1);

std::string responseBytes(int status, std::string_view reason, std::string_view contentType, std::string_view body) {
    std::string out;
    out.reserve(200 + body.size());
    out += "HTTP/1.1 " + std::to_string(status) + " ";
    out += reason;
    out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    if (!contentType.empty()) {
        out += "Content-Type: ";
        out += contentType;
        out += "\r\n";
    }
    out +=
        "Connection: close\r\n"
        "Access-Control-Allow-Origin: *\r\n"
        "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
        "Access-Control-Allow-Headers: Content-Type\r\n"
        "\r\n";
    out += body;
    return out;
}

void ignoreOutcome(std::exception_ptr) {}

}  // namespace

struct MCPHTTPServer::Impl {
    struct Runtime;

    Impl(const MCPServer& s, std::int64_t p) : server(s), port(p) {}

    const MCPServer& server;
    const std::int64_t port;

    std::atomic<bool> running{false};
    std::atomic<std::uint16_t> bound{0};

    mutable std::mutex settingsMutex;
    StateCallback callback;
    std::shared_ptr<const std::vector<std::string>> origins = std::make_shared<const std::vector<std::string>>();

    std::mutex lifecycleMutex;
    std::unique_ptr<Runtime> runtime;

    std::uint16_t listeningPort() const {
        return static_cast<std::uint16_t>(port >= 0 && port <= 65535 ? port : MossgateConstants::defaultHTTPPort);
    }

    void notify(bool isRunning, std::optional<std::string> error) const {
        StateCallback copy;
        {
            std::lock_guard lock(settingsMutex);
            copy = callback;
        }
        if (!copy) return;
        try {
            copy(isRunning, std::move(error));
        } catch (...) {
            // The owner's callback may not take the event thread down with it.
        }
    }

    bool originAllowed(const std::string& origin) const {
        std::shared_ptr<const std::vector<std::string>> list;
        {
            std::lock_guard lock(settingsMutex);
            list = origins;
        }
        return std::find(list->begin(), list->end(), origin) != list->end();
    }

    void stopRuntime(bool logAlways);
};

// Everything that lives from start() to stop(). Members are destroyed in reverse order: the worker
// pool (with any request it dropped) before the event loop its sockets belong to.
struct MCPHTTPServer::Impl::Runtime {
    explicit Runtime(Impl& o) : owner(o) {}

    Impl& owner;
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    tcp::acceptor acceptor{io};
    asio::thread_pool workers{workerThreads};
    std::thread thread;

    void run() {
        for (;;) {
            try {
                io.run();
                return;
            } catch (...) {
                // A handler that failed (memory exhaustion) costs its connection, not the server.
            }
        }
    }

    void failed(const std::string& description) {
        owner.running = false;
        owner.bound = 0;
        AppLogger::error(Category::http, "HTTP listener failed");
        owner.notify(false, description);
    }

    void listen() {
        const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), owner.listeningPort());
        error_code ec;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        tcp::endpoint local;
        if (!ec) local = acceptor.local_endpoint(ec);
        if (ec) {
            error_code ignored;
            acceptor.close(ignored);
            failed(ec.message());
            return;
        }
        owner.bound = local.port();
        owner.running = true;
        AppLogger::info(Category::http,
                        "localhost MCP HTTP server listening on 127.0.0.1:" + std::to_string(local.port()));
        owner.notify(true, std::nullopt);
        asio::co_spawn(io, acceptLoop(), ignoreOutcome);
    }

    asio::awaitable<void> acceptLoop() {
        for (;;) {
            auto [ec, socket] = co_await acceptor.async_accept(asTuple);
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            if (ec == asio::error::connection_aborted) continue;
            // Out of descriptors or memory for the moment: the listener waits for connections to
            // close rather than spin or give up.
            if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                ec == asio::error::no_memory || ec == std::errc::too_many_files_open_in_system) {
                asio::steady_timer pause(io, std::chrono::milliseconds(100));
                co_await pause.async_wait(asTuple);
                continue;
            }
            if (ec) {
                error_code ignored;
                acceptor.close(ignored);
                failed(ec.message());
                co_return;
            }
            auto connection = std::make_shared<tcp::socket>(std::move(socket));
            asio::co_spawn(io, serveConnection(connection), ignoreOutcome);
        }
    }

    // The coroutines awaited below take references into the awaiting frame, and their callers pass
    // named values: GCC 12 destroys a temporary passed by value inside a co_await expression twice.
    asio::awaitable<void> serveConnection(std::shared_ptr<tcp::socket> socket) {
        HTTPRequestReader reader;
        HTTPRequestReader::Status status = HTTPRequestReader::Status::needMore;
        std::vector<char> chunk(readChunkBytes);
        while (status == HTTPRequestReader::Status::needMore) {
            auto [ec, n] = co_await socket->async_read_some(asio::buffer(chunk), asTuple);
            // An error, or the peer's end before the request is whole: no reply.
            if (ec) co_return;
            status = reader.append(std::string_view(chunk.data(), n));
        }
        std::vector<char>().swap(chunk);

        std::string response;
        switch (status) {
            case HTTPRequestReader::Status::headTooLarge:
                response = responseBytes(431, "Request Header Fields Too Large", {}, {});
                break;
            case HTTPRequestReader::Status::bodyTooLarge:
                response = responseBytes(413, "Payload Too Large", {}, {});
                break;
            case HTTPRequestReader::Status::invalidLength:
            case HTTPRequestReader::Status::needMore:
                co_return;
            case HTTPRequestReader::Status::complete:
                response = co_await answer(reader);
                break;
        }
        co_await reply(socket, response);
    }

    asio::awaitable<std::string> answer(HTTPRequestReader& reader) {
        const HTTPRequestHead& head = *reader.head();
        // Web pages send an Origin; local programs do not.
        if (head.origin && !owner.originAllowed(*head.origin)) co_return responseBytes(403, "Forbidden", {}, {});
        if (head.method == "OPTIONS") co_return responseBytes(204, "No Content", {}, {});
        if (head.method == "POST") {
            std::string body = reader.takeBody();
            std::optional<std::string> message = co_await handleOnWorker(body);
            if (message) co_return responseBytes(200, "OK", "application/json", *message);
            co_return responseBytes(202, "Accepted", {}, {});
        }
        if (head.method == "GET") {
            co_return responseBytes(405, "Method Not Allowed", "text/plain",
                                    "This endpoint accepts JSON-RPC via POST.");
        }
        co_return responseBytes(405, "Method Not Allowed", {}, {});
    }

    // Runs the message on a worker and resumes on the event thread with the reply.
    asio::awaitable<std::optional<std::string>> handleOnWorker(std::string& body) {
        co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<std::string>)>(
            [this](auto handler, std::string message) {
                asio::post(workers, [this, message = std::move(message), handler = std::move(handler),
                                     work = asio::make_work_guard(io)]() mutable {
                    std::optional<std::string> answer = owner.server.handleRaw(message);
                    asio::post(work.get_executor(),
                               [handler = std::move(handler), answer = std::move(answer)]() mutable {
                                   std::move(handler)(std::move(answer));
                               });
                });
            },
            asio::use_awaitable, std::move(body));
    }

    // Sends the whole response, ends the sending side and lingers briefly before closing.
    asio::awaitable<void> reply(const std::shared_ptr<tcp::socket>& socket, const std::string& message) {
        auto [writeError, written] = co_await asio::async_write(*socket, asio::buffer(message), asTuple);
        error_code ignored;
        if (writeError) {
            socket->close(ignored);
            co_return;
        }
        socket->shutdown(tcp::socket::shutdown_send, ignored);

        asio::steady_timer timer(io, lingerTime);
        timer.async_wait([socket](error_code ec) {
            error_code ignoredToo;
            if (!ec) socket->close(ignoredToo);
        });
        std::vector<char> drain(readChunkBytes);
        for (;;) {
            auto [ec, n] = co_await socket->async_read_some(asio::buffer(drain), asTuple);
            if (ec) break;
        }
        timer.cancel();
        socket->close(ignored);
    }
};

void MCPHTTPServer::Impl::stopRuntime(bool logAlways) {
    std::lock_guard lifecycle(lifecycleMutex);
    std::unique_ptr<Runtime> rt = std::move(runtime);
    running = false;
    bound = 0;
    if (!rt && !logAlways) return;
    AppLogger::info(Category::http, "localhost MCP HTTP server stopped");
    if (!rt) return;

    // The cancellation is reported on the event thread, after whatever state it reported before.
    std::promise<void> cancelled;
    asio::post(rt->io, [&] {
        error_code ignored;
        rt->acceptor.close(ignored);
        running = false;
        bound = 0;
        notify(false, std::nullopt);
        cancelled.set_value();
    });
    cancelled.get_future().wait();

    // Calls already running finish (their sessions close on every path); queued ones are dropped.
    rt->workers.stop();
    rt->workers.join();
    rt->io.stop();
    rt->thread.join();
}

MCPHTTPServer::MCPHTTPServer(const MCPServer& server, std::int64_t port)
    : impl_(std::make_unique<Impl>(server, port)) {}

MCPHTTPServer::~MCPHTTPServer() {
    impl_->stopRuntime(false);
}

void MCPHTTPServer::start() {
    Impl& s = *impl_;
    std::lock_guard lifecycle(s.lifecycleMutex);
    if (s.runtime) return;
    auto rt = std::make_unique<Impl::Runtime>(s);
    Impl::Runtime* r = rt.get();
    asio::post(r->io, [r] { r->listen(); });
    r->thread = std::thread([r] { r->run(); });
    s.runtime = std::move(rt);
}

void MCPHTTPServer::stop() {
    impl_->stopRuntime(true);
}

bool MCPHTTPServer::isRunning() const {
    return impl_->running;
}

void MCPHTTPServer::setOnStateChange(StateCallback callback) {
    std::lock_guard lock(impl_->settingsMutex);
    impl_->callback = std::move(callback);
}

void MCPHTTPServer::setAllowedOrigins(std::vector<std::string> origins) {
    auto list = std::make_shared<const std::vector<std::string>>(std::move(origins));
    std::lock_guard lock(impl_->settingsMutex);
    impl_->origins = std::move(list);
}

std::vector<std::string> MCPHTTPServer::allowedOrigins() const {
    std::lock_guard lock(impl_->settingsMutex);
    return *impl_->origins;
}

std::int64_t MCPHTTPServer::port() const {
    return impl_->port;
}

std::uint16_t MCPHTTPServer::boundPort() const {
    return impl_->bound;
}

std::string MCPHTTPServer::endpointURL() const {
    const std::uint16_t bound = impl_->bound;
    return "http://127.0.0.1:" + std::to_string(bound ? bound : impl_->listeningPort()) + "/mcp";
}

}  // namespace mossgate
