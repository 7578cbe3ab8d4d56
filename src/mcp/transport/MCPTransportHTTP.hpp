#pragma once

// MCPHTTPServer: serves one MCPServer over HTTP/1.1 on 127.0.0.1 for programs that embed it; neither
// of ours starts it. A client POSTs one JSON-RPC message per connection (any path) and gets the
// reply as the body: 200 with the reply, 202 when the message gets none, 204 for OPTIONS, 405 for
// other methods, 403 for a request whose Origin is not allowed, 413 and 431 past the size limits.
// Every response carries fixed CORS headers and closes the connection.
//
// The listener and all connections run on one event thread of the server's own; each POST body is
// handled on a small pool of worker threads, so a tool call that waits on the mail server holds
// neither the listener nor other requests, and overlapping calls each use a session of their own.
//
//   MCPHTTPServer http(server, config.httpPort);
//   http.setOnStateChange([](bool running, std::optional<std::string> error) { ... });
//   http.start();
//   ...
//   http.stop();

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mcp/protocol/MCPServer.hpp"

namespace mossgate {

class MCPHTTPServer {
  public:
    // Called on the server's event thread: true once listening; false with the error's description
    // when the listener fails (binding included), false without one after stop().
    using StateCallback = std::function<void(bool running, std::optional<std::string> error)>;

    // Tool calls that run at once; further POSTs wait for a free worker.
    static constexpr unsigned workerThreads = 4;

    // Stores both; nothing listens yet. `server` must outlive this object. A port outside 0...65535
    // listens on 8765; 0 lets the system choose (see boundPort()).
    MCPHTTPServer(const MCPServer& server, std::int64_t port);
    // Stops first.
    ~MCPHTTPServer();

    MCPHTTPServer(const MCPHTTPServer&) = delete;
    MCPHTTPServer& operator=(const MCPHTTPServer&) = delete;

    // Begins listening; does nothing while a listener exists, a failed one included (stop() first).
    // Binding happens on the event thread and is reported through the callback. Throws
    // std::system_error only when the event thread cannot be made.
    void start();
    // Stops listening and closes every connection; also when nothing runs. Waits for tool calls
    // already running (not for queued ones, which are dropped unanswered). Not to be called from
    // the state callback.
    void stop();

    // True while the listener is ready. Safe from any thread.
    bool isRunning() const;
    // Replaces the callback; safe from any thread.
    void setOnStateChange(StateCallback callback);

    // Origins (for example "http://localhost:3000") whose requests are served; a request that
    // carries any other Origin gets 403. Empty by default, so only requests without an Origin
    // (local programs, not web pages) are served. Safe from any thread.
    void setAllowedOrigins(std::vector<std::string> origins);
    std::vector<std::string> allowedOrigins() const;

    // The port given at creation.
    std::int64_t port() const;
    // The port the listener is bound to while it is ready; 0 otherwise.
    std::uint16_t boundPort() const;
    // "http://127.0.0.1:<port>/mcp" for the port in use: the bound one while ready, else the one
    // that start() will ask for. Requests are accepted on any path.
    std::string endpointURL() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mossgate
