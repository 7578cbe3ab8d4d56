#pragma once

// IMAPConnection: the byte pipe under IMAPClient. One implicit-TLS connection (TLS 1.2 or later,
// the server's certificate verified against the system trust store and the host name), read as
// logical lines with their literals inlined. Every network step (opening, each send, each receive)
// is bounded by the time-out and fails with IMAPError::timeout when it expires.
//
// After a time-out, an end of stream or a network error the stream is out of step with the
// commands that were sent, so the connection counts as broken from then on; the command engine
// marks it broken for faults it finds itself. Blocking calls; Asio and OpenSSL stay inside.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class IMAPConnection {
  public:
    // No network activity.
    IMAPConnection(std::string host, int port, std::chrono::milliseconds timeout);
    // Closes the connection if it is still open.
    ~IMAPConnection();

    IMAPConnection(const IMAPConnection&) = delete;
    IMAPConnection& operator=(const IMAPConnection&) = delete;

    // Resolves, connects and completes the TLS handshake, all within one time-out. The addresses
    // are raced: IPv6 and IPv4 in turn from the first address's family on, the next started once the
    // one before has failed or gone unanswered for 250 ms; the first to connect takes the TLS
    // handshake and the others are closed at once.
    // IMAPError::connectionFailed (also for a port outside 0...65535; when every address failed,
    // with the last one's reason), timeout.
    void connect();

    // As connect, with these IP addresses in place of those the host name resolves to; the host
    // name still names the server for SNI and the certificate check. An address that does not read
    // as one: IMAPError::connectionFailed, before any network activity.
    void connectTo(const std::vector<std::string>& addresses);

    // Sends all bytes. IMAPError::connectionFailed, timeout, connectionClosed (broken or closed).
    void sendBytes(std::string_view data);

    // The next logical line without its final CR LF. IMAPError::connectionClosed when the server
    // ends the stream inside a line or literal, connectionFailed, timeout, unexpectedResponse
    // for a line above the size limit.
    std::string readLogicalLine();

    // The first "+" line among those that have arrived and are not yet read, if any. Takes in what
    // the connection already holds without waiting for more; every line stays for readLogicalLine.
    // Errors as readLogicalLine.
    std::optional<std::string> receivedContinuation();

    // Closes the socket at once (no TLS close_notify: the session is over either way).
    void close() noexcept;

    bool isBroken() const noexcept;
    void markBroken() noexcept;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mossgate
