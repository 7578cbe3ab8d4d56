#include "imap/ScriptedTLSServer.hpp"

#include <sys/socket.h>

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

namespace mossgate::testsupport {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct ScriptedTLSServer::State {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor{io};
    std::optional<asio::ssl::stream<tcp::socket>> stream;  // made once the certificate is loaded
    std::atomic<int> acceptorFD{-1};
    std::atomic<int> socketFD{-1};
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::string received;
    std::string failure;
    std::thread thread;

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

    void sendBytewise(std::string_view bytes) override {
        for (char c : bytes) write(std::string_view(&c, 1));
    }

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
        s_.socketFD = -1;
        boost::system::error_code ec;
        s_.stream->lowest_layer().shutdown(tcp::socket::shutdown_both, ec);
        s_.stream->lowest_layer().close(ec);
    }

    void waitForClose() override {
        while (s_.stream->lowest_layer().is_open() && fill()) {
        }
    }

    void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

  private:
    void write(std::string_view bytes) {
        if (tls_) {
            asio::write(*s_.stream, asio::buffer(bytes.data(), bytes.size()));
        } else {
            asio::write(s_.stream->next_layer(), asio::buffer(bytes.data(), bytes.size()));
        }
    }

    bool fill() {
        char chunk[16384];
        boost::system::error_code ec;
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

ScriptedTLSServer::ScriptedTLSServer(Script script, Mode mode, std::string certificate)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    std::string dir = certificateDir();
    s.tls.use_certificate_chain_file(dir + "/" + certificate + ".pem");
    s.tls.use_private_key_file(dir + "/" + certificate + ".key", asio::ssl::context::pem);
    s.stream.emplace(s.io, s.tls);

    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    s.acceptor.open(endpoint.protocol());
    s.acceptor.bind(endpoint);
    s.acceptor.listen(1);
    s.port = s.acceptor.local_endpoint().port();
    s.acceptorFD = s.acceptor.native_handle();

    s.thread = std::thread([state = state_, script = std::move(script), mode] {
        State& s = *state;
        std::string failure;
        try {
            s.acceptor.accept(s.stream->lowest_layer());
            s.socketFD = s.stream->lowest_layer().native_handle();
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
    if (state_->thread.joinable()) state_->thread.join();
}

int ScriptedTLSServer::port() const {
    return state_->port;
}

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
