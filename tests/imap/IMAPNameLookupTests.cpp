// Opening the connection by a host name. A name nobody knows fails at once with the resolver's
// reason. With a name server that never answers the look-up cannot be cancelled and takes a
// minute, yet connect ends at its time-out, the next connect too, and closing waits for nothing.
// Runs in a private network and mount namespace (in-private-network.sh) whose /etc/resolv.conf
// names only a name server that never answers.

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "imap/IMAPClient.hpp"
#include "imap/IMAPConnection.hpp"
#include "imap/IMAPError.hpp"
#include "support/PrivateNetwork.hpp"

namespace mossgate {
namespace {

using testsupport::BindMount;
using testsupport::UnansweredNameServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A name that /etc/hosts does not hold: only the name server can answer for it.
constexpr const char* unansweredHost = "imap.unanswered.test";
constexpr auto timeout = 1s;
// What a step may take beyond its time-out on a loaded machine; far below the minute the look-up takes.
constexpr auto slack = 2s;
// A failure that waits for nothing on the network.
constexpr auto quickly = 2s;
// Closing does nothing on the network.
constexpr auto atOnce = 500ms;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class IMAPNameLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* missing = std::getenv("MOSSGATE_PRIVATE_NETWORK_MISSING")) GTEST_SKIP() << missing;
        ASSERT_STREQ(std::getenv("MOSSGATE_PRIVATE_NETWORK"), "1")
            << "run this through tests/support/in-private-network.sh";
        const auto shared = testsupport::notPrivate();
        ASSERT_FALSE(shared) << *shared;
        testsupport::bringLoopbackUp();
        work_ = std::filesystem::temp_directory_path() / ("mossgate-unanswered-" + std::to_string(::getpid()));
        std::filesystem::create_directories(work_);
        dns_.emplace(work_);
    }

    void TearDown() override {
        dns_.reset();
        std::error_code ec;
        if (!work_.empty()) std::filesystem::remove_all(work_, ec);
    }

    // Runs `connect` and expects it to time out at the bound.
    template <typename Connect>
    void expectTimesOut(Connect connect) {
        const auto start = Clock::now();
        try {
            connect();
            ADD_FAILURE() << "connected";
        } catch (const IMAPError& e) {
            const auto took = since(start);
            EXPECT_EQ(e, IMAPError::timeout()) << e.what();
            EXPECT_GE(took, timeout);
            EXPECT_LT(took, timeout + slack) << "connect waited for the look-up";
        }
        EXPECT_TRUE(dns_->asked()) << "the name server was never asked: the time-out had another cause";
    }

    std::filesystem::path work_;
    std::optional<UnansweredNameServer> dns_;
};

TEST_F(IMAPNameLookup, AnUnknownNameFailsAtOnce) {
    // Only /etc/hosts is asked, and it does not hold the name.
    std::ofstream(work_ / "nsswitch.conf") << "hosts: files\n";
    const BindMount filesOnly(work_ / "nsswitch.conf", "/etc/nsswitch.conf");
    IMAPConnection connection(unansweredHost, 993, timeout);
    const auto start = Clock::now();
    try {
        connection.connect();
        ADD_FAILURE() << "connected";
    } catch (const IMAPError& e) {
        EXPECT_EQ(e, IMAPError::connectionFailed("Host not found (authoritative)")) << e.what();
    }
    EXPECT_LT(since(start), quickly);
}

TEST_F(IMAPNameLookup, TheClientTimesOutAtTheBoundEachTime) {
    auto client = std::make_unique<IMAPClient>(unansweredHost, 993, "user@example.test", "secret", timeout);
    expectTimesOut([&] { client->connect(); });
    // The first look-up still runs: the next call must not wait for it.
    expectTimesOut([&] { client->connect(); });
    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(since(start), atOnce) << "closing the client waited for the look-up";
}

TEST_F(IMAPNameLookup, ClosingTheConnectionWaitsForNothing) {
    std::optional<IMAPConnection> connection;
    connection.emplace(unansweredHost, 993, timeout);
    expectTimesOut([&] { connection->connect(); });
    const auto start = Clock::now();
    connection.reset();
    EXPECT_LT(since(start), atOnce) << "closing the connection waited for the look-up";
}

}  // namespace
}  // namespace mossgate
