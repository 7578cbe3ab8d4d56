/*
 * Runs a one-connection server on its own thread that plays a script against the client under
 * test, with or without TLS. The constructor loads the certificate named by the caller from the
 * directory in MOSSGATE_TEST_CERT_DIR and listens on a free port. It then starts the thread, which
 * accepts, does the handshake in TLS mode, runs the script through a Peer and reads on until the
 * client closes. State is shared by shared_ptr between the server object and the thread. Every
 * byte read is appended to received under the mutex, and any exception text goes to failure when
 * done is set. The destructor shuts down the open sockets to unblock the thread and joins it.
 */
#include "imap/ScriptedTLSServer.hpp"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace mossgate::testsupport {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// The server's TCP socket under its TLS layer. It can keep back the tail of the next record TLS
// writes; the tail goes out first with the following write.
class HoldingSocket {
  public:
    using lowest_layer_type = tcp::socket::lowest_layer_type;
    using executor_type = tcp::socket::executor_type;

    explicit HoldingSocket(asio::io_context& io) : socket_(io) {}

    lowest_layer_type& lowest_layer() { return socket_.lowest_layer(); }
    const lowest_layer_type& lowest_layer() const { return socket_.lowest_layer(); }
    executor_type get_executor() { return socket_.get_executor(); }

    // The count applies only to the next write_some, which resets it to 0.
    void holdBackNext(std::size_t n) { holdNext_ = n; }

    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers, error_code& ec) {
        return socket_.read_some(buffers, ec);
    }

    template <typename Buffers>
    std::size_t write_some(const Buffers& buffers, error_code& ec) {
        // The gathered buffers are copied into one string so the tail can be split off.
        std::string bytes(asio::buffer_size(buffers), '\0');
        asio::buffer_copy(asio::buffer(bytes), buffers);
        // Example: with 3 bytes held earlier and holdNext_ at 4, a 10-byte write sends the 3 old
        // bytes and the first 6 new ones, and its last 4 become held_.
        std::size_t keep = std::min(std::exchange(holdNext_, 0), bytes.size());
        std::string out = std::exchange(held_, bytes.substr(bytes.size() - keep));
        out.append(bytes, 0, bytes.size() - keep);
        asio::write(socket_, asio::buffer(out), ec);
        // The whole buffer is reported as written, held bytes included, so the TLS layer does not
        // try to send them again.
        return ec ? 0 : bytes.size();
    }

    template <typename Buffers>
    std::size_t write_some(const Buffers& buffers) {
        error_code ec;
        std::size_t n = write_some(buffers, ec);
        if (ec) throw boost::system::system_error(ec);
        return n;
    }

  private:
    tcp::socket socket_;
    std::size_t holdNext_ = 0;
    std::string held_;
};

}  // namespace

struct ScriptedTLSServer::State {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::optional<asio::ssl::stream<HoldingSocket>> stream;  // made once the certificate is loaded
    // Atomic because the destructor reads these on the caller's thread while the script's thread
    // sets them; -1 means there is nothing to shut down.
    std::atomic<int> acceptorFD{-1};
    std::atomic<int> socketFD{-1};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::string received;
    std::string failure;
    std::thread thread;

    // Called by fill on the script's thread; received() copies the string under the same mutex.
    void keep(const char* data, std::size_t n) {
        std::lock_guard lock(mutex);
        received.append(data, n);
    }
};

namespace {

class Peer final : public ScriptedPeer {
  public:
    Peer(ScriptedTLSServer::State& state, bool tls) : s_(state), tls_(tls) {}

    void send(std::string_view bytes) override { write(bytes); }

    // Makes one write call per byte.
    void sendBytewise(std::string_view bytes) override {
        for (char c : bytes) write(std::string_view(&c, 1));
    }

    // The held tail goes out only with the next write on this stream, so it stays unsent unless
    // the script sends again.
    void sendHoldingBack(std::string_view bytes, std::size_t heldBytes) override {
        s_.stream->next_layer().holdBackNext(heldBytes);
        write(bytes);
    }

    // Polls SIOCOUTQ every millisecond for up to five seconds; zero means the client's TCP
    // acknowledged everything, not that the client has read it.
    void waitUntilReceived() override {
        const int fd = s_.stream->lowest_layer().native_handle();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            int unacknowledged = 0;  // bytes sent and not yet acknowledged, or not yet sent
            if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) throw std::runtime_error("SIOCOUTQ failed");
            if (unacknowledged == 0) return;
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the client's TCP did not acknowledge the bytes sent");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Only CR LF ends a line; the line is returned without it, and bytes after it stay in buffer_
    // for later reads.
    std::string readLine() override {
        for (;;) {
            auto end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            if (!fill()) throw std::runtime_error("client closed while the script waited for a line");
        }
    }

    std::string readExactly(std::size_t n) override {
        while (buffer_.size() < n) {
            if (!fill()) throw std::runtime_error("client closed while the script waited for bytes");
        }
        std::string out = buffer_.substr(0, n);
        buffer_.erase(0, n);
        return out;
    }

    void closeAbruptly() override {
        // socketFD is cleared before the close so that the destructor does not shut down a
        // descriptor number that has already been released.
        s_.socketFD = -1;
        error_code ec;
        s_.stream->lowest_layer().shutdown(tcp::socket::shutdown_both, ec);
        s_.stream->lowest_layer().close(ec);
    }

    void waitForClose() override {
        // Keeps reading, and recording, until a read fails or the socket has been closed by
        // closeAbruptly.
        while (s_.stream->lowest_layer().is_open() && fill()) {
        }
    }

    void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

  private:
    void write(std::string_view bytes) {
        if (tls_) {
            asio::write(*s_.stream, asio::buffer(bytes.data(), bytes.size()));
        } else {
            // Plain mode writes to HoldingSocket directly, so any held-back bytes still go out
            // first.
            asio::write(s_.stream->next_layer(), asio::buffer(bytes.data(), bytes.size()));
        }
    }

    // Returns false on any read error, end of stream included; each chunk read goes both to
    // received and to buffer_.
    bool fill() {
        char chunk[16384];
        error_code ec;
        std::size_t n = tls_ ? s_.stream->read_some(asio::buffer(chunk), ec)
                             : s_.stream->next_layer().read_some(asio::buffer(chunk), ec);
        if (ec) return false;
        s_.keep(chunk, n);
        buffer_.append(chunk, n);
        return true;
    }

    ScriptedTLSServer::State& s_;
    bool tls_;
    std::string buffer_;
};

std::string certificateDir() {
    const char* dir = std::getenv("MOSSGATE_TEST_CERT_DIR");
    if (!dir || !*dir) throw std::runtime_error("MOSSGATE_TEST_CERT_DIR is not set");
    return dir;
}

}  // namespace

ScriptedTLSServer::ScriptedTLSServer(Script script, Mode mode, std::string certificate, const std::string& address)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    std::string dir = certificateDir();
    s.tls.use_certificate_chain_file(dir + "/" + certificate + ".pem");
    s.tls.use_private_key_file(dir + "/" + certificate + ".key", asio::ssl::context::pem);
    // The stream is made only after the certificate and key are in the context, since it is built
    // from that context.
    s.stream.emplace(s.io, s.tls);

    // Port 0 lets the system choose a free port, which is then read back into port.
    tcp::endpoint endpoint(asio::ip::make_address(address), 0);
    s.acceptor.open(endpoint.protocol());
    s.acceptor.bind(endpoint);
    s.acceptor.listen(1);
    s.port = s.acceptor.local_endpoint().port();
    s.acceptorFD = s.acceptor.native_handle();

    // The thread holds its own shared_ptr to State, so the state lives as long as the thread uses
    // it.
    s.thread = std::thread([state = state_, script = std::move(script), mode] {
        State& s = *state;
        std::string failure;
        try {
            // Blocks until a client connects or the destructor shuts the acceptor down.
            s.acceptor.accept(s.stream->lowest_layer());
            s.socketFD = s.stream->lowest_layer().native_handle();
            // Disabling Nagle sends each script write at once instead of waiting to combine small
            // segments.
            s.stream->lowest_layer().set_option(tcp::no_delay(true));
            bool tls = mode == Mode::tls;
            if (tls) s.stream->handshake(asio::ssl::stream_base::server);
            Peer peer(s, tls);
            script(peer);
            // Whatever the client sends after the script is kept too (a LOGOUT it should not send, say).
            peer.waitForClose();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // failure and done are set together under the mutex, and then waiters are woken.
        std::lock_guard lock(s.mutex);
        s.failure = failure;
        s.done = true;
        s.doneChanged.notify_all();
    });
}

ScriptedTLSServer::~ScriptedTLSServer() {
    // Unblocks an accept or read still waiting in the script's thread.
    if (int fd = state_->socketFD; fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (int fd = state_->acceptorFD; fd >= 0) ::shutdown(fd, SHUT_RDWR);
    // Joining waits until the script has finished or failed.
    if (state_->thread.joinable()) state_->thread.join();
}

int ScriptedTLSServer::port() const {
    return state_->port;
}

// Returns false if the limit passes before the thread sets done.
bool ScriptedTLSServer::waitUntilDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    return state_->doneChanged.wait_for(lock, limit, [&] { return state_->done; });
}

std::string ScriptedTLSServer::received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

std::string ScriptedTLSServer::failure() const {
    std::lock_guard lock(state_->mutex);
    return state_->failure;
}

}  // namespace mossgate::testsupport
