#pragma once

// An in-process TLS server on 127.0.0.1 (or another local address) for faults a real server will not produce on demand.
// It accepts one connection and runs a script on it in a thread of its own: the script sends the
// server's bytes and reads the client's, so a test reads like a transcript. Everything the client
// sent is kept for assertions. Certificates come from MOSSGATE_TEST_CERT_DIR (the tls_certs
// fixture), so the client trusts the server through SSL_CERT_FILE like any other.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mossgate::testsupport {

class ScriptedPeer {
  public:
    virtual ~ScriptedPeer() = default;
    virtual void send(std::string_view bytes) = 0;
    // One byte per TLS record and TCP segment.
    virtual void sendBytewise(std::string_view bytes) = 0;
    // One TLS record whose last heldBytes bytes stay back until the next send: the client holds a
    // record that has arrived in part.
    virtual void sendHoldingBack(std::string_view bytes, std::size_t heldBytes) = 0;
    // Waits until the client's TCP stack has acknowledged every byte sent so far (a held tail
    // aside): they are then on the client's socket, whether it has read them or not.
    virtual void waitUntilReceived() = 0;
    // The client's next line without CR LF; throws when the client closes first.
    virtual std::string readLine() = 0;
    virtual std::string readExactly(std::size_t n) = 0;
    // Ends the TCP connection without a TLS close_notify.
    virtual void closeAbruptly() = 0;
    // Reads and keeps whatever the client sends until it closes the connection.
    virtual void waitForClose() = 0;
    // Stops reading for a while: lets the client's sends back up.
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

class ScriptedTLSServer {
  public:
    enum class Mode {
        tls,          // TLS handshake first, then the script
        noHandshake,  // accept the TCP connection and never answer the handshake
    };
    using Script = std::function<void(ScriptedPeer&)>;

    // certificate: "server" (localhost, 127.0.0.1) or "mismatch" (another host name). The server
    // listens on `address` and a port the kernel picks.
    explicit ScriptedTLSServer(Script script, Mode mode = Mode::tls, std::string certificate = "server",
                               const std::string& address = "127.0.0.1");
    // Cuts the connection if the script still runs, and waits for the thread.
    ~ScriptedTLSServer();

    ScriptedTLSServer(const ScriptedTLSServer&) = delete;
    ScriptedTLSServer& operator=(const ScriptedTLSServer&) = delete;

    int port() const;
    // Waits for the script to end (or the time to pass); true when it ended.
    bool waitUntilDone(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Every byte the client sent after the handshake so far.
    std::string received() const;
    // The exception that ended the script, if any ("" when it ran to its end).
    std::string failure() const;

    struct State;  // shared with the script's thread

  private:
    std::shared_ptr<State> state_;
};

}  // namespace mossgate::testsupport
