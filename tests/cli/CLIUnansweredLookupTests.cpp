// The helper with a server name whose name server never answers, so that resolving it takes a
// minute: test-connection fails at the 30-second time-out, and a serve session whose tool call
// timed out so ends at once at the end of its input. Runs in a private network and mount namespace
// (in-private-network.sh) whose /etc/resolv.conf names only a name server that never answers.

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/CLITestSupport.hpp"
#include "core/AppConfig.hpp"
#include "support/PrivateNetwork.hpp"
#include "support/TestPeers.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using mossgate::testsupport::TestPeers;
using mossgate::testsupport::UnansweredNameServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The helper's one time-out, and what a loaded machine may add to it: far below the minute that
// waiting for the look-up would take.
constexpr auto bound = 30s;
constexpr auto slack = 8s;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Reads the child's standard output up to the end of its first line, or until the deadline.
std::string firstLine(int fd, Clock::time_point deadline) {
    std::string out;
    while (out.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

class CLIUnansweredLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* missing = std::getenv("MOSSGATE_PRIVATE_NETWORK_MISSING")) GTEST_SKIP() << missing;
        ASSERT_STREQ(std::getenv("MOSSGATE_PRIVATE_NETWORK"), "1")
            << "run this through tests/support/in-private-network.sh";
        const auto shared = testsupport::notPrivate();
        ASSERT_FALSE(shared) << *shared;
        if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;

        testsupport::bringLoopbackUp();
        dns_.emplace(box_.root);

        const std::string email = "unanswered-" + std::to_string(::getpid()) + "@example.test";
        AppConfig config;
        config.email = email;
        config.imapHost = "imap.unanswered.test";  // not in /etc/hosts: only the name server can answer
        box_.store().save(config);
        const ChildResult stored = runChild({"/usr/bin/secret-tool", "store", "--label=Mossgate test", "service",
                                             "com.brackwell.mossgate", "account", email},
                                            box_.env, "secret");
        ASSERT_EQ(stored.status, 0) << stored.err;
        clearCommand_ = {"/usr/bin/secret-tool", "clear", "service", "com.brackwell.mossgate", "account", email};
    }

    void TearDown() override {
        if (!clearCommand_.empty()) runChild(clearCommand_, box_.env, "");
        dns_.reset();
    }

    CLISandbox box_;
    std::optional<UnansweredNameServer> dns_;
    std::vector<std::string> clearCommand_;
};

}  // namespace

TEST_F(CLIUnansweredLookup, TestConnectionFailsAtTheTimeOut) {
    const auto start = Clock::now();
    const ChildResult r = box_.cli({"test-connection"});
    const auto took = since(start);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\xE2\x9D\x8C Connection failed: The IMAP server did not respond in time.\n");
    EXPECT_GE(took, bound);
    EXPECT_LT(took, bound + slack) << "test-connection waited for the look-up";
    EXPECT_TRUE(dns_->asked()) << "the name server was never asked: the time-out had another cause";
}

TEST_F(CLIUnansweredLookup, ServeEndsAtOnceAfterATimedOutCall) {
    Child child = startChild({MOSSGATE_CLI_PATH, "serve"}, box_.env);
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_folders"}})"
                             "\n";
    EXPECT_EQ(::write(child.in, call.data(), call.size()), static_cast<ssize_t>(call.size()));
    const auto start = Clock::now();
    const std::string reply = firstLine(child.out, start + bound + slack);
    const auto took = since(start);
    EXPECT_NE(reply.find("\"isError\":true"), std::string::npos) << reply;
    EXPECT_NE(reply.find("The IMAP server did not respond in time."), std::string::npos) << reply;
    EXPECT_LT(took, bound + slack) << "the tool call waited for the look-up";

    // End of input, while the look-up still runs: the session ends at once.
    const auto ending = Clock::now();
    const ChildResult r = finishChild(child, "", 10s);
    EXPECT_FALSE(r.timedOut) << "serve was still running 10 s after the end of its input, and was killed";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(since(ending), 5s) << "serve waited for the look-up before it ended";
}
