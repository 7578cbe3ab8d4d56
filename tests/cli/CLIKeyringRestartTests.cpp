// One `serve` session of the helper while gnome-keyring is ended and started again (a crash, an
// upgrade, a new login): the tool calls after the restart find the password as those before it,
// without the client restarting the server. The test runs in a keyring session of its own, whose
// daemon it ends by the process number the bus gives for org.freedesktop.secrets.

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

#include "cli/CLITestSupport.hpp"
#include "core/JSONValue.hpp"
#include "core/MossgateConstants.hpp"
#include "support/KeyringDaemon.hpp"
#include "support/TestPeers.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using mossgate::testsupport::KeyringDaemon;
using mossgate::testsupport::TestPeers;

namespace {

// Sends one request line to the running server and reads its one reply line (bounded).
std::string ask(const Child& server, const std::string& request, std::string& pending) {
    const std::string line = request + "\n";
    if (::write(server.in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "write failed";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pending.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "no reply in time";
        pollfd fd{server.out, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(server.out, buffer, sizeof buffer);
        if (n <= 0) return "the server ended";
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string reply = pending.substr(0, pending.find('\n'));
    pending.erase(0, reply.size() + 1);
    return reply;
}

// Whether get_status, asked in the running session, finds the account configured (the password read).
std::string configured(const Child& server, std::string& pending) {
    const std::string reply =
        ask(server, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_status","arguments":{}}})",
            pending);
    const std::optional<JSONValue> value = JSONValue::decode(reply);
    const std::optional<JSONValue> result = value ? (*value)["result"] : std::nullopt;
    const std::optional<JSONValue> structured = result ? (*result)["structuredContent"] : std::nullopt;
    const std::optional<JSONValue> flag = structured ? (*structured)["configured"] : std::nullopt;
    if (!flag) return "unexpected reply: " + reply;
    return *flag == JSONValue(true) ? "configured" : "not configured";
}

}  // namespace

TEST(CLIKeyringRestart, AServeSessionFindsThePasswordAfterTheKeyringDaemonRestarts) {
    if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    ASSERT_TRUE(KeyringDaemon::awaitOwner());
    CLISandbox box;
    const std::string user = "restart-" + std::to_string(::getpid()) + "@icloud.com";
    AppConfig config;
    config.email = user;
    box.store().save(config);
    const ChildResult stored = runChild({"/usr/bin/secret-tool", "store", "--label=Mossgate test", "service",
                                         std::string(MossgateConstants::keychainService), "account", user},
                                        box.env, "pw-not-shown");
    ASSERT_EQ(stored.status, 0) << stored.err;

    Child server = startChild({MOSSGATE_CLI_PATH, "serve"}, box.env);
    std::string pending;
    EXPECT_EQ(configured(server, pending), "configured");
    const pid_t daemon = KeyringDaemon::ownerPid();
    ASSERT_GT(daemon, 0);
    ASSERT_TRUE(KeyringDaemon::end(daemon));
    ASSERT_TRUE(KeyringDaemon::start());
    EXPECT_EQ(configured(server, pending), "configured") << "after the restart";
    const ChildResult ended = finishChild(server, "", std::chrono::seconds(30));
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.out.find("pw-not-shown"), std::string::npos);
    KeyringDaemon::end(KeyringDaemon::ownerPid());
}
