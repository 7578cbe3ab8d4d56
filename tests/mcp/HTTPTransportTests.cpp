/*
 * Exercises the HTTP transport end to end over real loopback sockets. The fixture starts an
 * MCPHTTPServer on port 0 and connects to whatever boundPort reports. Client writes raw request
 * bytes and reads until the server closes, split cuts the reply at the blank line, and results are
 * compared either byte for byte or as decoded JSON-RPC replies. Log checks use the process-wide
 * LogBuffer, so tests clear it first. The concurrency tests plug in an IMAP client factory whose
 * clients block in connect() on a shared Gate, so calls can be held inside the server while the
 * test inspects it.
 */
#include "mcp/transport/MCPTransportHTTP.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "core/LogBuffer.hpp"
#include "imap/IMAPError.hpp"
#include "mcp/ToolTestSupport.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using namespace std::chrono_literals;

namespace {

// Every reply ends with these lines, including the blank line that closes the head. Since split
// keeps only one CR LF after the last header, full-head comparisons drop the final two characters
// of this.
constexpr std::string_view corsLines =
    "Connection: close\r\n"
    "Access-Control-Allow-Origin: *\r\n"
    "Access-Control-Allow-Methods: POST, OPTIONS\r\n"
    "Access-Control-Allow-Headers: Content-Type\r\n"
    "\r\n";

std::string emptyResponse(std::string_view statusLine) {
    // Exact bytes of a reply with no body. For example, "HTTP/1.1 202 Accepted" becomes that line,
    // then Content-Length: 0, then corsLines. This lets a whole reply be compared as one string.
    return std::string(statusLine) + "\r\nContent-Length: 0\r\n" + std::string(corsLines);
}

// A blocking client socket on 127.0.0.1 whose reads give up after ten seconds.
class Client {
  public:
    // Connects in the constructor. A failed connect is only recorded in connected_, which the
    // descriptor test uses to stop opening clients.
    explicit Client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Without this timeout, a server that never closes would hang receiveAll. With it, recv
        // fails after ten seconds instead.
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // Both port and address go into network byte order. INADDR_LOOPBACK keeps the client on
        // 127.0.0.1.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    // Copies are deleted so two objects can never close the same descriptor.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return connected_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            // send may write only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
            // a closed peer into an error return instead of SIGPIPE.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // On error, sending stops silently. This matters when the server has already answered
            // and closed while the client still has bytes left to write.
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Closes only the write half, so the server sees end of stream while the client can still read
    // its answer.
    void endSending() { ::shutdown(fd_, SHUT_WR); }

    // Everything up to the server's end of the stream; `reset` tells whether it ended with an error.
    std::string receiveAll() {
        std::string out;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // A timeout also lands here, so a test expecting reset to stay false also requires the
            // server to close within ten seconds.
            if (n < 0) reset = true;
            // Zero means an orderly close, and a negative value means an error. Both end the read
            // with what arrived so far.
            if (n <= 0) return out;
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }

    bool reset = false;

  private:
    int fd_;
    bool connected_ = false;
};

struct Response {
    std::string head;  // status line and header lines, each with its CR LF
    std::string body;
};

// Splits at the first blank line. The head keeps the CR LF of its last line but not the blank
// line's. With no blank line, everything is head: an empty reply gives two empty strings.
Response split(const std::string& raw) {
    const std::size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return {raw, ""};
    return {raw.substr(0, end + 2), raw.substr(end + 4)};
}

std::string post(std::string_view body, std::string_view extraHeaders = "") {
    // Content-Length is always the real body size. Each extra header must carry its own CR LF
    // because it is spliced in just before Content-Length.
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + std::string(extraHeaders) +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

bool waitFor(const std::function<bool()>& condition) {
    // Polls every 5 ms for up to ten seconds.
    for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    // A final check after the deadline, so a condition that turned true during the last sleep
    // still counts.
    return condition();
}

bool logged(std::string_view message) {
    // Requires an exact match with a whole log message, not a substring.
    for (const LogEntry& e : LogBuffer::shared().snapshot())
        if (e.message == message) return true;
    return false;
}

// The reply to a ping with this id.
std::optional<JSONValue> pong(int id) {
    return JSONValue::Object{{"jsonrpc", "2.0"}, {"id", id}, {"result", JSONValue::Object{}}};
}

constexpr std::string_view pingRequest = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
// A get_status call with an id. When it runs, the log gains "tool call: get_status", which several
// tests look for.
constexpr std::string_view statusCall =
    R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_status"}})";

class HTTPTransportTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, and each uses the one before it, so this order must
    // be kept.
    ToolFixture fixture;
    MCPServer mcp{fixture.tools()};
    MCPHTTPServer http{mcp, 0};

    void SetUp() override {
        // start returns before the listener is up, so SetUp waits for isRunning before any test
        // connects.
        http.start();
        ASSERT_TRUE(waitFor([&] { return http.isRunning(); }));
        ASSERT_NE(http.boundPort(), 0);
    }

    std::string exchange(std::string_view request) {
        // A new connection for every request, because the server answers only one request per
        // connection and then closes.
        Client client(http.boundPort());
        EXPECT_TRUE(client.connected());
        client.send(request);
        return client.receiveAll();
    }
};

}  // namespace

TEST_F(HTTPTransportTest, PostAnswersTheReplyAndCloses) {
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})";
    // The expected body comes from calling the MCPServer directly, so the HTTP path must add
    // nothing to it and change nothing in it.
    const std::string expected = *mcp.handleRaw(initialize);
    const Response r = split(exchange(post(initialize)));
    // Content-Length matches the reply's byte size and comes before Content-Type. The CORS lines
    // follow without the blank line that split removes.
    EXPECT_EQ(r.head, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(expected.size()) +
                          "\r\nContent-Type: application/json\r\n" +
                          std::string(corsLines.substr(0, corsLines.size() - 2)));
    EXPECT_EQ(r.body, expected);

    // Lower-case request line, any path.
    const Response lower =
        split(exchange("post /elsewhere HTTP/1.1\r\ncontent-length: " + std::to_string(pingRequest.size()) +
                       "\r\n\r\n" + std::string(pingRequest)));
    // Decoded rather than compared as text, so only the JSON content must match.
    EXPECT_EQ(JSONValue::decode(lower.body), pong(1));
}

TEST_F(HTTPTransportTest, MessagesWithoutReplyAndUnparsableBodies) {
    EXPECT_EQ(exchange(post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})")),
              emptyResponse("HTTP/1.1 202 Accepted"));
    // A tools/call without id is not run.
    LogBuffer::shared().clear();
    // The log is cleared beforehand, so the missing log line shows this call never ran the tool.
    EXPECT_EQ(exchange(post(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"get_status"}})")),
              emptyResponse("HTTP/1.1 202 Accepted"));
    EXPECT_FALSE(logged("tool call: get_status"));

    // No Content-Length (or an unreadable one) counts as an empty body: the parse error.
    const std::string parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
    // All of these reach the JSON-RPC layer as text it cannot parse. With no Content-Length, or
    // "ten", the body is empty and any trailing bytes are ignored. The NUL case declares the full
    // length, so the garbage after the JSON is part of the body.
    for (const std::string& request :
         {std::string("POST / HTTP/1.1\r\n\r\n{\"id\":1}"),
          std::string("POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n"), post("not json"),
          post(std::string(pingRequest) + '\0' + "garbage")}) {  // a NUL does not end the JSON text
        const Response r = split(exchange(request));
        EXPECT_EQ(r.head.substr(0, 15), "HTTP/1.1 200 OK") << request;
        // Parsed on both sides so that member order in the error object does not matter.
        EXPECT_EQ(JSONValue::parse(r.body), JSONValue::parse(parseError)) << request;
    }

    // Two Content-Length lines: the last counts.
    const Response r = split(exchange("POST / HTTP/1.1\r\nContent-Length: 1000\r\nContent-Length: " +
                                      std::to_string(pingRequest.size()) + "\r\n\r\n" + std::string(pingRequest)));
    // If the first value counted, the server would wait for 1000 bytes that never come, and the
    // read would time out.
    EXPECT_EQ(JSONValue::decode(r.body), pong(1));
}

TEST_F(HTTPTransportTest, OtherMethods) {
    // OPTIONS is answered with an empty 204 reply, with no JSON-RPC involved.
    EXPECT_EQ(exchange("OPTIONS /mcp HTTP/1.1\r\nAccess-Control-Request-Method: POST\r\n\r\n"),
              emptyResponse("HTTP/1.1 204 No Content"));
    // Content-Length 40 is the byte count of the plain-text message that follows.
    const std::string getAnswer =
        "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 40\r\nContent-Type: text/plain\r\n" +
        std::string(corsLines) + "This endpoint accepts JSON-RPC via POST.";
    EXPECT_EQ(exchange("GET /mcp HTTP/1.1\r\n\r\n"), getAnswer);
    EXPECT_EQ(exchange("\r\n\r\n"), getAnswer);  // a request line without a word counts as GET
    // Other methods also get 405, but unlike GET the reply has no explanatory body.
    EXPECT_EQ(exchange("PUT /mcp HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"),
              emptyResponse("HTTP/1.1 405 Method Not Allowed"));
}

TEST_F(HTTPTransportTest, SizeLimits) {
    // A head split over several writes is assembled.
    {
        Client client(http.boundPort());
        const std::string request = post(pingRequest);
        // Seven-byte pieces with a short pause make the server see the head arrive over many
        // separate reads.
        for (std::size_t i = 0; i < request.size(); i += 7) {
            client.send(std::string_view(request).substr(i, 7));
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(JSONValue::decode(split(client.receiveAll()).body), pong(1));
    }
    // An unfinished head past 16384 bytes.
    {
        Client client(http.boundPort());
        // The prefix plus 17000 bytes passes the 16384-byte head limit without ever ending the
        // head. The reply must still be a clean 431 and an orderly close.
        client.send("POST / HTTP/1.1\r\nX-Pad: " + std::string(17000, 'a'));
        EXPECT_EQ(client.receiveAll(), emptyResponse("HTTP/1.1 431 Request Header Fields Too Large"));
        EXPECT_FALSE(client.reset);
    }
    // A declared body over 4194304 bytes is refused unread; the reply still arrives while the
    // client goes on sending.
    for (std::size_t sent : {std::size_t{0}, std::size_t{1} << 20}) {
        Client client(http.boundPort());
        client.send("POST / HTTP/1.1\r\nContent-Length: 4194305\r\n\r\n" + std::string(sent, '{'));
        EXPECT_EQ(client.receiveAll(), emptyResponse("HTTP/1.1 413 Payload Too Large")) << sent;
        EXPECT_FALSE(client.reset) << sent;
    }
    // A body of exactly the limit is handed to the server.
    {
        std::string body = R"({"jsonrpc":"2.0","id":2,"method":"ping","params":{"pad":")";
        // Padding makes the body exactly 4194304 bytes: the prefix, then the 'p' run, then the
        // three-character suffix, whose length the subtraction of 3 accounts for.
        body += std::string(4194304 - body.size() - 3, 'p') + "\"}}";
        const Response r = split(exchange(post(body)));
        EXPECT_EQ(JSONValue::decode(r.body), pong(2));
    }
}

TEST_F(HTTPTransportTest, OneRequestPerConnection) {
    // Two requests back to back: one reply, then the end of the stream.
    const std::string second = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";
    const std::string raw = exchange(post(pingRequest) + post(second));
    EXPECT_EQ(JSONValue::decode(split(raw).body), pong(1));
    // The search starts at offset 1 to skip the first status line, so npos means no second reply
    // was written.
    EXPECT_EQ(raw.find("HTTP/1.1", 1), std::string::npos);

    // A negative length is not served; a peer that ends early gets nothing.
    EXPECT_EQ(exchange("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n{}"), "");
    for (const std::string& partial :
         {std::string("POST / HTTP/1.1\r\nContent-Le"), post("{\"id\":1}").substr(0, 60)}) {
        Client client(http.boundPort());
        client.send(partial);
        client.endSending();
        EXPECT_EQ(client.receiveAll(), "") << partial;
    }
    // The server goes on serving after all of these.
    EXPECT_EQ(JSONValue::decode(split(exchange(post(pingRequest))).body), pong(1));
}

TEST_F(HTTPTransportTest, OriginAllowList) {
    // The allow list starts empty, and then any request that carries an Origin header is refused.
    EXPECT_TRUE(http.allowedOrigins().empty());
    const std::string forbidden = emptyResponse("HTTP/1.1 403 Forbidden");

    LogBuffer::shared().clear();
    EXPECT_EQ(exchange(post(statusCall, "Origin: http://evil.example\r\n")), forbidden);
    EXPECT_EQ(exchange("OPTIONS / HTTP/1.1\r\nOrigin: http://evil.example\r\n\r\n"), forbidden);
    // An Origin value of "null" is refused just like a real one, on every method.
    EXPECT_EQ(exchange("GET / HTTP/1.1\r\nOrigin: null\r\n\r\n"), forbidden);
    // The log shows the refused POST never reached the tool, even though the 403 came back.
    EXPECT_FALSE(logged("tool call: get_status"));

    // The same request without the header is served.
    const Response served = split(exchange(post(statusCall)));
    EXPECT_EQ(served.head.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_TRUE(logged("tool call: get_status"));

    http.setAllowedOrigins({"http://localhost:3000"});
    // The header name is lower case and the value has extra blanks; both are accepted because the
    // value is trimmed before comparison.
    EXPECT_EQ(JSONValue::decode(split(exchange(post(pingRequest, "origin:  http://localhost:3000 \r\n"))).body),
              pong(1));
    EXPECT_EQ(exchange("OPTIONS / HTTP/1.1\r\nOrigin: http://localhost:3000\r\n\r\n"),
              emptyResponse("HTTP/1.1 204 No Content"));
    // Matching is exact after trimming: a trailing slash, other letter case, another port, or an
    // empty value are all refused.
    for (const char* origin : {"http://localhost:3000/", "HTTP://LOCALHOST:3000", "http://localhost:3001", ""})
        EXPECT_EQ(exchange(post(pingRequest, "Origin: " + std::string(origin) + "\r\n")), forbidden) << origin;
}

TEST_F(HTTPTransportTest, OutOfDescriptorsTheListenerWaits) {
    rlimit saved{};
    // The saved limit is restored before the block ends, so the clients' destructors and the rest
    // of the suite run with the normal limit.
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    LogBuffer::shared().clear();
    {
        rlimit low = saved;
        // The limit applies to the whole process, so client sockets and the server's accepted
        // sockets draw from the same 64 descriptors.
        low.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        // Clients take descriptors until none is left for the server to accept with.
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 64; ++i) {
            auto client = std::make_unique<Client>(http.boundPort());
            if (!client->connected()) break;
            clients.push_back(std::move(client));
        }
        // Gives the listener time to hit the exhausted limit while the clients are still open.
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
    EXPECT_TRUE(http.isRunning());
    // Running out of descriptors must not be reported as a listener failure, and the server must
    // serve again once descriptors free up.
    EXPECT_FALSE(logged("HTTP listener failed"));
    EXPECT_EQ(JSONValue::decode(split(exchange(post(pingRequest))).body), pong(1));
}

TEST(HTTPTransportLifecycle, StartStopAndListenerFailure) {
    ToolFixture fixture;
    MCPServer mcp{fixture.tools()};

    std::mutex mutex;
    std::vector<std::pair<bool, std::optional<std::string>>> events;
    // Events arrive asynchronously while the test polls eventCount, so both sides take the mutex.
    auto record = [&](bool running, std::optional<std::string> error) {
        std::lock_guard lock(mutex);
        events.emplace_back(running, std::move(error));
    };
    auto eventCount = [&] {
        std::lock_guard lock(mutex);
        return events.size();
    };

    LogBuffer::shared().clear();
    MCPHTTPServer first(mcp, 0);
    // Before start, the URL shows the configured port.
    EXPECT_EQ(first.endpointURL(), "http://127.0.0.1:0/mcp");
    // An out-of-range port yields a URL with 8765. A port of -1 is still reported unchanged by
    // port().
    EXPECT_EQ(MCPHTTPServer(mcp, 70000).endpointURL(), "http://127.0.0.1:8765/mcp");
    EXPECT_EQ(MCPHTTPServer(mcp, -1).port(), -1);
    first.setOnStateChange(record);
    first.start();
    ASSERT_TRUE(waitFor([&] { return eventCount() == 1; }));
    const std::uint16_t port = first.boundPort();
    EXPECT_TRUE(first.isRunning());
    EXPECT_EQ(first.endpointURL(), "http://127.0.0.1:" + std::to_string(port) + "/mcp");
    EXPECT_TRUE(logged("localhost MCP HTTP server listening on 127.0.0.1:" + std::to_string(port)));
    // A second start while already running produces no event and keeps the bound port.
    first.start();  // does nothing
    EXPECT_EQ(first.boundPort(), port);

    // A second listener on the same port fails, stays failed until stopped, and then can start.
    MCPHTTPServer second(mcp, port);
    second.setOnStateChange(record);
    // Binding the port that first already holds fails. The failure arrives as the second event.
    second.start();
    ASSERT_TRUE(waitFor([&] { return eventCount() == 2; }));
    EXPECT_FALSE(second.isRunning());
    EXPECT_TRUE(logged("HTTP listener failed"));
    first.stop();
    EXPECT_FALSE(first.isRunning());
    // stop resets boundPort to 0.
    EXPECT_EQ(first.boundPort(), 0);
    // A failed instance ignores start, and no event is recorded, until stop has been called.
    second.start();  // the failed listener is still there
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(second.isRunning());
    second.stop();
    second.start();
    ASSERT_TRUE(waitFor([&] { return second.isRunning(); }));
    EXPECT_EQ(second.boundPort(), port);
    Client client(port);
    client.send(post(pingRequest));
    EXPECT_EQ(JSONValue::decode(split(client.receiveAll()).body), pong(1));
    second.stop();

    std::lock_guard lock(mutex);
    // Exactly six events: first up, second failed, first stopped, second stopped (a failed
    // listener still reports a stop), second up, second stopped. The ignored start calls add none.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0], std::make_pair(true, std::optional<std::string>()));
    EXPECT_FALSE(events[1].first);  // the second's failure, with the system's description
    EXPECT_EQ(events[1].second, std::optional<std::string>("Address already in use"));
    EXPECT_EQ(events[2], std::make_pair(false, std::optional<std::string>()));  // first stopped
    EXPECT_EQ(events[3], std::make_pair(false, std::optional<std::string>()));  // second stopped
    EXPECT_EQ(events[4], std::make_pair(true, std::optional<std::string>()));
    EXPECT_EQ(events[5], std::make_pair(false, std::optional<std::string>()));

    LogBuffer::shared().clear();
    MCPHTTPServer idle(mcp, 0);
    // Stopping a server that was never started still logs the stopped message.
    idle.stop();
    EXPECT_TRUE(logged("localhost MCP HTTP server stopped"));
}

namespace {

// Tool calls that reach the mail server wait in connect() until released, then fail; the gate
// counts the clients made and how many waited at once.
struct Gate {
    // Guards every counter below, and `changed` is the condition variable both sides wait on.
    // `made` counts clients created, `waiting` counts those blocked in connect, `mostWaiting` is
    // the peak of `waiting`, and `open` releases them.
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0;
    int waiting = 0;
    int mostWaiting = 0;
    int disconnected = 0;
    bool open = false;

    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool waitUntilWaiting(int n) {
        std::unique_lock lock(mutex);
        // Returns false if fewer than n clients are waiting after ten seconds, so a stuck server
        // fails the test instead of hanging it.
        return changed.wait_for(lock, 10s, [&] { return waiting >= n; });
    }
};

class GatedClient : public IMAPClient {
  public:
    GatedClient(Gate& gate, const AppConfig& config, const std::string& password)
        : IMAPClient(config.imapHost, static_cast<int>(config.imapPort), config.email, password), gate_(gate) {}

    void connect() override {
        std::unique_lock lock(gate_.mutex);
        // Updates the peak before waiting, so two calls blocked at the same moment leave
        // mostWaiting at 2.
        gate_.mostWaiting = std::max(gate_.mostWaiting, ++gate_.waiting);
        gate_.changed.notify_all();
        // The ten-second cap ensures a test that never calls release still ends.
        gate_.changed.wait_for(lock, 10s, [&] { return gate_.open; });
        --gate_.waiting;
        // Always fails after release. The tool then replies with an error result, and the tests
        // check its message.
        throw IMAPError::connectionFailed("scripted");
    }
    void disconnect() noexcept override {
        std::lock_guard lock(gate_.mutex);
        // Counts under the lock because disconnect can run on several server threads at once.
        ++gate_.disconnected;
    }

  private:
    Gate& gate_;
};

MCPTools gatedTools(const ToolFixture& fixture, Gate& gate) {
    return MCPTools(fixture.configStore(), fixture.keychain(), EmailRiskDetector::shared(),
                    [&gate](const AppConfig& config, const std::string& password) {
                        {
                            std::lock_guard lock(gate.mutex);
                            ++gate.made;
                        }
                        return std::make_unique<GatedClient>(gate, config, password);
                    });
}

// list_folders needs the mail server, so each of these calls blocks in GatedClient::connect.
constexpr std::string_view foldersCall =
    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_folders"}})";

}  // namespace

TEST(HTTPTransportConcurrency, OverlappingCallsRunAtOnceWithTheirOwnClients) {
    ToolFixture fixture;
    fixture.configure("me@example.com", "pw");
    Gate gate;
    MCPServer mcp{gatedTools(fixture, gate)};
    MCPHTTPServer http(mcp, 0);
    http.start();
    ASSERT_TRUE(waitFor([&] { return http.isRunning(); }));

    // Two calls wait inside the mail server at once, while the listener still answers others.
    auto call = [&] {
        Client client(http.boundPort());
        client.send(post(foldersCall));
        return split(client.receiveAll());
    };
    auto a = std::async(std::launch::async, call);
    auto b = std::async(std::launch::async, call);
    // Both calls are now held inside the server. The ping below must still be answered, which
    // shows a pending tool call does not block the listener.
    ASSERT_TRUE(gate.waitUntilWaiting(2));
    Client ping(http.boundPort());
    ping.send(post(pingRequest));
    EXPECT_EQ(JSONValue::decode(split(ping.receiveAll()).body), pong(1));
    gate.release();

    for (auto* f : {&a, &b}) {
        const Response r = f->get();
        const JSONValue reply = JSONValue::parse(r.body);
        EXPECT_EQ((*reply["result"])["isError"], JSONValue(true));
        EXPECT_EQ((*(*reply["result"])["structuredContent"])["error"],
                  JSONValue("Could not connect to the IMAP server: scripted"));
    }
    std::lock_guard lock(gate.mutex);
    // Two clients made, both waiting at once, and both disconnected after the failed connect: each
    // call had its own client and ran concurrently.
    EXPECT_EQ(gate.made, 2);
    EXPECT_EQ(gate.mostWaiting, 2);
    EXPECT_EQ(gate.disconnected, 2);
}

TEST(HTTPTransportConcurrency, StopWaitsForRunningCallsAndDropsQueuedOnes) {
    ToolFixture fixture;
    fixture.configure("me@example.com", "pw");
    Gate gate;
    MCPServer mcp{gatedTools(fixture, gate)};
    MCPHTTPServer http(mcp, 0);
    http.start();
    ASSERT_TRUE(waitFor([&] { return http.isRunning(); }));

    // One more call than there are workers, so exactly one is left queued while the rest block in
    // connect.
    const int calls = static_cast<int>(MCPHTTPServer::workerThreads) + 1;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < calls; ++i) {
        clients.push_back(std::make_unique<Client>(http.boundPort()));
        clients.back()->send(post(foldersCall));
    }
    ASSERT_TRUE(gate.waitUntilWaiting(calls - 1));
    std::this_thread::sleep_for(50ms);  // the last one is queued behind the busy workers

    // stop cannot finish while workers are blocked in connect. Releasing from another thread after
    // 100 ms lets the running calls fail and stop return.
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        gate.release();
    });
    http.stop();
    releaser.join();
    EXPECT_FALSE(http.isRunning());
    {
        std::lock_guard lock(gate.mutex);
        // Only calls - 1 clients were made, so the queued call was dropped without ever running.
        EXPECT_EQ(gate.made, calls - 1);
        EXPECT_EQ(gate.mostWaiting, calls - 1);
        EXPECT_EQ(gate.waiting, 0);
        EXPECT_EQ(gate.disconnected, calls - 1);
    }
    // Every connection is closed; none is left hanging.
    for (auto& client : clients) (void)client->receiveAll();
}
