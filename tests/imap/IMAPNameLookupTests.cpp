// Opening the connection by a host name. A name nobody knows fails with the resolver's
// reason. With a name server that does not answer, the look-up cannot be cancelled and takes a
// minute, yet connect ends at its time-out, the next connect too, and closing waits for nothing;
// the look-up goes on alone, and its thread ends once the answer comes. Look-ups that hang share
// a few threads. Runs in a private network and mount namespace (in-private-network.sh) whose
// /etc/resolv.conf names only a name server of the test's, which answers only when told to.

#include <dirent.h>
#include <netdb.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "imap/HostLookup.hpp"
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
// What a connect may take beyond its time-out on a loaded machine (the trust store is read first);
// far below the minute the look-up takes.
constexpr auto slack = 4s;
// Closing does nothing on the network: far below the time the look-up still has to run.
constexpr auto atOnce = 2s;

// Once answered, a look-up ends at once; this only bounds a wait that would otherwise never end.
constexpr auto answeredWithin = 20s;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The threads of this process.
int threads() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) throw std::runtime_error("cannot read /proc/self/task");
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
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
        threadsAtStart_ = threads();
    }

    void TearDown() override {
        // Every look-up the test left running ends once answered, and takes its thread with it.
        if (dns_) {
            EXPECT_TRUE(lookUpsEndOnceAnswered()) << "a look-up thread is still running";
        }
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

    bool lookUpsEndOnceAnswered() {
        return dns_->answerNoSuchNameUntil([this] { return threads() <= threadsAtStart_; }, answeredWithin);
    }

    std::filesystem::path work_;
    std::optional<UnansweredNameServer> dns_;
    int threadsAtStart_ = 0;
};

TEST_F(IMAPNameLookup, AnUnknownNameFailsWithTheResolversReason) {
    // Only /etc/hosts is asked, and it does not hold the name.
    std::ofstream(work_ / "nsswitch.conf") << "hosts: files\n";
    const BindMount filesOnly(work_ / "nsswitch.conf", "/etc/nsswitch.conf");
    IMAPConnection connection(unansweredHost, 993, timeout);
    try {
        connection.connect();
        ADD_FAILURE() << "connected";
    } catch (const IMAPError& e) {
        EXPECT_EQ(e, IMAPError::connectionFailed("Host not found (authoritative)")) << e.what();
    }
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
    // The answer comes after the connection has gone: it is dropped.
    EXPECT_TRUE(lookUpsEndOnceAnswered()) << "the look-up's thread did not end once answered";
}

TEST_F(IMAPNameLookup, HangingLookUpsShareAFewThreads) {
    constexpr int running = HostLookup::maxThreads;
    constexpr int kept = running + running / 2;
    const auto name = [](int i) { return "n" + std::to_string(i) + ".unanswered.test"; };
    std::atomic<int> finished{0};
    std::list<HostLookup> lookups;
    for (int i = 0; i < 2 * running; ++i) lookups.emplace_back(name(i), "993", [&finished] { ++finished; });
    EXPECT_EQ(threads(), threadsAtStart_ + running);

    // Of those waiting for a thread, the last half are given up on: they never start.
    lookups.erase(std::next(lookups.begin(), kept), lookups.end());
    ASSERT_TRUE(dns_->answerNoSuchNameUntil([&] { return finished == kept; }, answeredWithin))
        << finished << " of " << kept << " look-ups finished";
    for (const HostLookup& lookup : lookups)
        EXPECT_EQ(lookup.outcome().value_or(HostLookup::Outcome{-1, 0, {}}).status, EAI_NONAME);
    for (int i = kept; i < 2 * running; ++i) EXPECT_EQ(dns_->namesAnswered().count(name(i)), 0u) << name(i);
}

}  // namespace
}  // namespace mossgate
