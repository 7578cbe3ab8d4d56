// The helper through a host name whose first address drops every packet, as on a network whose
// IPv6 is configured but broken: test-connection and a tool call reach the server through the
// second address at once. Runs in a private network and mount namespace (in-private-network.sh)
// with an /etc/hosts of its own, where localhost is ::1 and 127.0.0.1 (getaddrinfo puts ::1 first);
// a listener on [::1]:PORT drops every packet and a Dovecot started inside answers on
// 127.0.0.1:PORT. localhost is a name the test certificate covers, so the name check stays real.

#include <netdb.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CLITestSupport.hpp"
#include "core/AppConfig.hpp"
#include "core/JSONValue.hpp"
#include "support/DovecotFixture.hpp"
#include "support/DroppingListener.hpp"
#include "support/PrivateNetwork.hpp"
#include "support/TestPeers.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using mossgate::testsupport::bringLoopbackUp;
using mossgate::testsupport::DovecotServer;
using mossgate::testsupport::DroppingListener;
using mossgate::testsupport::notPrivate;
using mossgate::testsupport::TestPeers;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Far below the 30-second time-out that a connection waiting on the dropping address would take,
// and above what starting the helper and logging in take on a loaded machine under the sanitizers
// (up to 3 s measured).
constexpr auto quickly = 10s;

// The addresses getaddrinfo gives for the name, in its order, asked as the helper's resolver asks.
std::vector<std::string> resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> addresses;
    if (::getaddrinfo(name.c_str(), "993", &hints, &found) != 0) return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
            addresses.push_back(text);
        }
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class CLIDroppingAddress : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* missing = std::getenv("MOSSGATE_PRIVATE_NETWORK_MISSING")) GTEST_SKIP() << missing;
        ASSERT_STREQ(std::getenv("MOSSGATE_PRIVATE_NETWORK"), "1")
            << "run this through tests/support/in-private-network.sh";
        const auto shared = notPrivate();
        ASSERT_FALSE(shared) << *shared;
        if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;

        bringLoopbackUp();
        work_ = std::filesystem::temp_directory_path() / ("mossgate-dropping-" + std::to_string(::getpid()));
        std::filesystem::create_directories(work_);
        std::ofstream(work_ / "hosts") << "127.0.0.1 localhost\n::1 localhost\n";
        ASSERT_EQ(::mount((work_ / "hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        mounted_ = true;
        const std::vector<std::string> addresses = resolve("localhost");
        ASSERT_EQ(addresses, (std::vector<std::string>{"::1", "127.0.0.1"})) << joined(addresses);

        // A Dovecot of its own, inside the namespace; it stops when this process ends, whatever ends it.
        const char* certificates = std::getenv("MOSSGATE_TEST_CERT_DIR");
        ASSERT_TRUE(certificates) << "MOSSGATE_TEST_CERT_DIR is not set: run this through ctest";
        const std::string tests = MOSSGATE_TESTS_DIR;
        envFile_ = (work_ / "dovecot.env").string();
        const std::string start = "MOSSGATE_DOVECOT_WATCH_PID=" + std::to_string(::getpid()) + " bash '" + tests +
                                  "/support/dovecot/start.sh' normal '" + envFile_ + "' '" + certificates + "' '" +
                                  tests + "/support/mail' >/dev/null";
        ASSERT_EQ(std::system(start.c_str()), 0) << "the test Dovecot did not start";
        server_ = DovecotServer::load(envFile_);
        ASSERT_EQ(server_->host, "localhost");
        dropping_.emplace("::1", server_->port);

        user_ = server_->newAccount(true);
        AppConfig config;
        config.email = user_;
        config.imapHost = "localhost";
        config.imapPort = server_->port;
        box_.store().save(config);
        const ChildResult stored = runChild({"/usr/bin/secret-tool", "store", "--label=Mossgate test", "service",
                                             "com.brackwell.mossgate", "account", user_},
                                            box_.env, server_->password);
        ASSERT_EQ(stored.status, 0) << stored.err;
    }

    void TearDown() override {
        dropping_.reset();
        if (!envFile_.empty()) {
            const std::string stop = "bash '" MOSSGATE_TESTS_DIR "/support/dovecot/stop.sh' '" + envFile_ + "'";
            EXPECT_EQ(std::system(stop.c_str()), 0) << "the test Dovecot did not stop";
        }
        if (mounted_) ::umount2("/etc/hosts", MNT_DETACH);
        std::error_code ec;
        if (!work_.empty()) std::filesystem::remove_all(work_, ec);
    }

    std::filesystem::path work_;
    bool mounted_ = false;
    std::string envFile_;
    std::optional<DovecotServer> server_;
    std::optional<DroppingListener> dropping_;
    std::string user_;
    CLISandbox box_;
};

}  // namespace

TEST_F(CLIDroppingAddress, TestConnectionGoesThroughTheSecondAddress) {
    const auto start = Clock::now();
    const ChildResult r = box_.cli({"test-connection"});
    const auto took = since(start);
    ASSERT_EQ(r.status, 0) << r.err << " after " << took.count() << " ms";
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "\xE2\x9C\x85 Connected to localhost:" + std::to_string(server_->port) + " as " + user_);
    EXPECT_LT(took, quickly);
}

TEST_F(CLIDroppingAddress, AToolCallGoesThroughTheSecondAddress) {
    const auto start = Clock::now();
    const ChildResult r =
        box_.cli({"serve"}, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_folders"}})"
                            "\n");
    const auto took = since(start);
    ASSERT_EQ(r.status, 0) << r.err;
    const JSONValue reply = JSONValue::parse(r.out.substr(0, r.out.find('\n')));
    const std::optional<JSONValue> result = reply["result"];
    ASSERT_TRUE(result) << r.out;
    EXPECT_EQ((*result)["isError"], JSONValue(false)) << r.out << " after " << took.count() << " ms";
    EXPECT_NE(r.out.find("\"Trash\""), std::string::npos) << r.out;
    EXPECT_LT(took, quickly);
}
