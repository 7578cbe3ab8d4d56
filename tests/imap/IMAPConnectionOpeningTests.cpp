// Opening the connection when a server has several addresses: the order they are tried in, and
// the race between them against local listeners that answer, refuse, drop every packet or complete
// TCP and then stay silent. The addresses share one port, as a server's addresses do: the loopback
// addresses 127.0.0.1 to 127.255.255.254 and ::1 each take a listener of their own.

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imap/ConnectionAttemptOrder.hpp"
#include "imap/IMAPConnection.hpp"
#include "imap/IMAPError.hpp"
#include "imap/ScriptedTLSServer.hpp"
#include "support/DroppingListener.hpp"

namespace mossgate {
namespace {

using testsupport::DroppingListener;
using testsupport::ScriptedPeer;
using testsupport::ScriptedTLSServer;
using testsupport::SilentListener;
using testsupport::SocketAddress;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough that a connection stuck on a dropping address is told apart from one that raced
// past it: a success comes within a fraction of it, even on a loaded machine.
constexpr auto openingTimeout = 5s;
constexpr auto wellUnderTheTimeout = 2500ms;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// An address as /proc/net/tcp and tcp6 print it: the raw 32-bit words in hexadecimal, then the port.
std::string kernelNotation(const std::string& address, int port) {
    const SocketAddress socketAddress(address, port);
    char text[64];
    if (socketAddress.family() == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&socketAddress.storage);
        std::snprintf(text, sizeof text, "%08X:%04X", v4->sin_addr.s_addr, static_cast<unsigned>(port));
    } else {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&socketAddress.storage);
        std::uint32_t words[4];
        std::memcpy(words, &v6->sin6_addr, sizeof words);
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2], words[3],
                      static_cast<unsigned>(port));
    }
    return text;
}

// This process's TCP sockets that are connecting or connected to address:port: the kernel's table
// of them, matched to the sockets this process holds by their inode.
int ownSocketsTo(const std::string& address, int port) {
    const std::string remote = kernelNotation(address, port);
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, peer, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> peer >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (peer == remote && inode != "0") inodes.insert(inode);
        }
    }
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) throw std::runtime_error("cannot read /proc/self/fd");
    while (const dirent* entry = ::readdir(fds)) {
        char target[128];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string text(target, static_cast<std::size_t>(n));
        if (text.rfind("socket:[", 0) == 0 && inodes.count(text.substr(8, text.size() - 9))) ++count;
    }
    ::closedir(fds);
    return count;
}

// The descriptors this process holds.
int openDescriptors() {
    int count = 0;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) throw std::runtime_error("cannot read /proc/self/fd");
    while (::readdir(fds)) ++count;
    ::closedir(fds);
    return count;
}

bool loopbackIPv6() {
    try {
        SilentListener probe("::1", 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// What listens on one of the addresses of a case.
enum class Peer {
    server,    // the TLS server: greets once the handshake is done
    dropping,  // drops every packet
    refusing,  // nothing listens: the connection is refused at once
    silent,    // completes TCP, never answers the TLS handshake
};

struct Address {
    std::string text;
    Peer peer;
};

// The listeners of a case, all on one port: the server's, else one the kernel picks.
class Peers {
  public:
    Peers(const std::vector<Address>& addresses, const std::string& certificate = "server") {
        for (const Address& a : addresses) {
            if (a.peer != Peer::server) continue;
            server_.emplace([](ScriptedPeer& p) { p.send("* OK ready\r\n"); }, ScriptedTLSServer::Mode::tls,
                            certificate, a.text);
            port_ = server_->port();
        }
        for (const Address& a : addresses) {
            if (a.peer == Peer::dropping) port_ = dropping_.emplace_back(a.text, port_).port();
            if (a.peer == Peer::silent) port_ = silent_.emplace_back(a.text, port_).port();
        }
        if (port_ == 0) port_ = SilentListener("127.0.0.1", 0).port();  // refusing only: a port just freed
        for (const Address& a : addresses) {
            texts_.push_back(a.text);
            if (a.peer != Peer::server) openBefore_.push_back(ownSocketsTo(a.text, port_));
        }
        addresses_ = addresses;
    }

    int port() const { return port_; }
    const std::vector<std::string>& texts() const { return texts_; }

    // Every attempt on an address that did not win has been closed: this process holds no more
    // sockets to it than the listener's own queue fillers.
    void expectLosersClosed() const {
        std::size_t i = 0;
        for (const Address& a : addresses_) {
            if (a.peer == Peer::server) continue;
            EXPECT_EQ(ownSocketsTo(a.text, port_), openBefore_[i++]) << "an attempt on " << a.text << " is still open";
        }
    }

  private:
    std::optional<ScriptedTLSServer> server_;
    std::list<DroppingListener> dropping_;
    std::list<SilentListener> silent_;
    std::vector<Address> addresses_;
    std::vector<std::string> texts_;
    std::vector<int> openBefore_;
    int port_ = 0;
};

TEST(IMAPConnectionOpening, AlternatesTheFamiliesFromTheFirstAddressOn) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> tried;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"::1"}, {"::1"}},
        {{"2001:db8::1", "2001:db8::2", "192.0.2.1", "192.0.2.2"},
         {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"}},
        {{"192.0.2.1", "192.0.2.2", "2001:db8::1"}, {"192.0.2.1", "2001:db8::1", "192.0.2.2"}},
        {{"2001:db8::1", "192.0.2.1", "192.0.2.2", "192.0.2.3", "2001:db8::2"},
         {"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2", "192.0.2.3"}},
        {{"192.0.2.1", "192.0.2.2"}, {"192.0.2.1", "192.0.2.2"}},
    };
    const auto isIPv6 = [](const std::string& address) { return address.find(':') != std::string::npos; };
    for (const Case& c : cases) EXPECT_EQ(connectionAttemptOrder(c.given, isIPv6), c.tried);
}

struct ConnectCase {
    const char* name;
    std::vector<Address> addresses;
    std::chrono::milliseconds within;
    const char* host = "localhost";
    const char* certificate = "server";
};

// Connects through the case's addresses; the TLS session is the server's, every losing attempt has
// been closed by the time connect returns.
void expectConnects(const ConnectCase& c) {
    SCOPED_TRACE(c.name);
    Peers peers(c.addresses, c.certificate);
    IMAPConnection connection(c.host, peers.port(), openingTimeout);
    const auto start = Clock::now();
    try {
        connection.connectTo(peers.texts());
    } catch (const IMAPError& e) {
        ADD_FAILURE() << "connect failed after " << since(start).count() << " ms: " << e.what();
        return;
    }
    EXPECT_LT(since(start), c.within);
    peers.expectLosersClosed();
    EXPECT_EQ(connection.readLogicalLine(), "* OK ready");
}

TEST(IMAPConnectionOpening, TheFirstAddressToAnswerWins) {
    const std::vector<ConnectCase> cases = {
        {"dropping first", {{"127.0.0.2", Peer::dropping}, {"127.0.0.1", Peer::server}}, wellUnderTheTimeout},
        {"dropping second", {{"127.0.0.1", Peer::server}, {"127.0.0.2", Peer::dropping}}, wellUnderTheTimeout},
        {"two dropping first",
         {{"127.0.0.2", Peer::dropping}, {"127.0.0.3", Peer::dropping}, {"127.0.0.1", Peer::server}},
         wellUnderTheTimeout},
        // Each refusal starts the next attempt at once: waiting out the attempt delay eight times
        // would take two seconds.
        {"eight refusing first",
         {{"127.0.0.3", Peer::refusing},
          {"127.0.0.4", Peer::refusing},
          {"127.0.0.5", Peer::refusing},
          {"127.0.0.6", Peer::refusing},
          {"127.0.0.7", Peer::refusing},
          {"127.0.0.8", Peer::refusing},
          {"127.0.0.9", Peer::refusing},
          {"127.0.0.10", Peer::refusing},
          {"127.0.0.1", Peer::server}},
         1000ms},
        // The certificate names only mismatch.invalid: it is checked against the configured name,
        // not against the address that won.
        {"the configured name is checked",
         {{"127.0.0.2", Peer::dropping}, {"127.0.0.1", Peer::server}},
         wellUnderTheTimeout,
         "mismatch.invalid",
         "mismatch"},
    };
    for (const ConnectCase& c : cases) expectConnects(c);
}

TEST(IMAPConnectionOpening, TheOtherFamilyComesSecond) {
    if (!loopbackIPv6()) GTEST_SKIP() << "no IPv6 on the loopback interface here: ::1 cannot be bound";
    const std::vector<ConnectCase> cases = {
        {"IPv6 dropping first", {{"::1", Peer::dropping}, {"127.0.0.1", Peer::server}}, wellUnderTheTimeout},
        // Tried in the order given, the silent address would take the connection and its handshake
        // would never end.
        {"families alternate",
         {{"127.0.0.2", Peer::dropping}, {"127.0.0.3", Peer::silent}, {"::1", Peer::server}},
         wellUnderTheTimeout},
    };
    for (const ConnectCase& c : cases) expectConnects(c);
}

TEST(IMAPConnectionOpening, NoAddressAnswers) {
    struct Case {
        const char* name;
        std::vector<Address> addresses;
        IMAPError expected;
        std::chrono::milliseconds after;   // at the earliest
        std::chrono::milliseconds within;  // at the latest
    };
    constexpr auto timeout = 1000ms;
    const std::vector<Case> cases = {
        // One bound for the whole opening, not one per address, and nothing after it.
        {"both dropping",
         {{"127.0.0.2", Peer::dropping}, {"127.0.0.3", Peer::dropping}},
         IMAPError::timeout(),
         timeout,
         timeout + 1000ms},
        {"dropping and refusing",
         {{"127.0.0.2", Peer::dropping}, {"127.0.0.3", Peer::refusing}},
         IMAPError::timeout(),
         timeout,
         timeout + 1000ms},
        // The last attempt's reason; no time-out waited for.
        {"both refusing",
         {{"127.0.0.2", Peer::refusing}, {"127.0.0.3", Peer::refusing}},
         IMAPError::connectionFailed("Connection refused"),
         0ms,
         timeout / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Peers peers(c.addresses);
        const int descriptorsBefore = openDescriptors();
        {
            IMAPConnection connection("localhost", peers.port(), timeout);
            const auto start = Clock::now();
            try {
                connection.connectTo(peers.texts());
                ADD_FAILURE() << "connected";
            } catch (const IMAPError& e) {
                const auto took = since(start);
                EXPECT_EQ(e, c.expected) << e.what();
                EXPECT_GE(took, c.after);
                EXPECT_LT(took, c.within);
            }
            peers.expectLosersClosed();
        }
        EXPECT_EQ(openDescriptors(), descriptorsBefore) << "the connection left descriptors open";
    }
}

}  // namespace
}  // namespace mossgate
