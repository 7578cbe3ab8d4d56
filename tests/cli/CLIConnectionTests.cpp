// test-connection against the test Dovecot, with the password in the session's gnome-keyring.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <sstream>

#include "cli/CLIRunner.hpp"
#include "cli/CLITestSupport.hpp"
#include "core/AppLogger.hpp"
#include "core/LogBuffer.hpp"
#include "imap/IMAPError.hpp"
#include "core/JSONValue.hpp"
#include "support/DovecotFixture.hpp"
#include "support/TestPeers.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using mossgate::testsupport::DovecotServer;
using mossgate::testsupport::TestPeers;

namespace {

// Runs secret-tool inside the sandbox environment and feeds it the password as its third argument,
// so the password is stored under the service and account attributes that the CLI later looks up.
void storePassword(const CLISandbox& box, const std::string& account, const std::string& password) {
    const ChildResult r = runChild({"/usr/bin/secret-tool", "store", "--label=Mossgate test", "service",
                                    "com.brackwell.mossgate", "account", account},
                                   box.env, password);
    // A failed ASSERT here only returns from this helper, so a caller that must stop on failure
    // wraps the call in ASSERT_NO_FATAL_FAILURE, as the slow-save test does.
    ASSERT_EQ(r.status, 0) << r.err;
}

// Saves a new AppConfig with only the email, host and port set. It replaces whatever the sandbox
// store held, and every other setting keeps its default.
void configure(const CLISandbox& box, const std::string& email, const std::string& host, int port) {
    AppConfig config;
    config.email = email;
    config.imapHost = host;
    config.imapPort = port;
    box.store().save(config);
}

// Splitting with getline drops a trailing empty piece, so "a\nb\nc\n" gives three parts, which is
// what the three-line check relies on. Empty text gives no parts, and two adjacent separators give
// an empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream s(text);
    for (std::string part; std::getline(s, part, separator);) parts.push_back(part);
    return parts;
}

// The password must not show anywhere the user or another program can see.
void expectNoPassword(const CLISandbox& box, const ChildResult& r, const std::string& password) {
    // Checks all three places: stdout, stderr and the saved configuration file.
    EXPECT_EQ(r.out.find(password), std::string::npos);
    EXPECT_EQ(r.err.find(password), std::string::npos);
    EXPECT_EQ(box.configText().find(password), std::string::npos);
}

class CLIConnection : public ::testing::Test {
  protected:
    // A missing keyring fails the test rather than skipping it. The fatal failure in SetUp keeps
    // the test body from running.
    void SetUp() override {
        if (const auto missing = TestPeers::missingKeyring()) GTEST_FAIL() << *missing;
    }

    // Built when the fixture is constructed, before SetUp runs, and each test gets a fresh
    // sandbox.
    DovecotServer server = DovecotServer::fromEnvironment();
    CLISandbox box;
};

}  // namespace

TEST_F(CLIConnection, SucceedsAndRecordsTheResult) {
    const std::string user = server.newAccount(true);
    configure(box, user, server.host, server.port);
    storePassword(box, user, server.password);
    // Gives one second of slack for the later comparison with the recorded test date.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);

    const ChildResult r = box.cli({"test-connection"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], "\xE2\x9C\x85 Connected to " + server.host + ":" + std::to_string(server.port) + " as " + user);
    EXPECT_EQ(lines[1], "   INBOX selected OK \xC2\xB7 MOVE supported: yes");
    const std::string prefix = "   Capabilities: ";
    // Checks the prefix first so the substr after it splits only the capability names. Sorting and
    // the presence of IMAP4REV1 and MOVE are then checked without depending on the full list the
    // server sends.
    ASSERT_EQ(lines[2].substr(0, prefix.size()), prefix);
    const std::vector<std::string> capabilities = split(lines[2].substr(prefix.size()), ' ');
    EXPECT_TRUE(std::is_sorted(capabilities.begin(), capabilities.end()));
    EXPECT_NE(std::find(capabilities.begin(), capabilities.end(), "IMAP4REV1"), capabilities.end());
    EXPECT_NE(std::find(capabilities.begin(), capabilities.end(), "MOVE"), capabilities.end());

    // Reloads from disk to check that the CLI recorded both the outcome and the date, and that it
    // kept the configured email.
    const AppConfig saved = box.store().load();
    EXPECT_EQ(saved.lastConnectionTestSuccess, true);
    ASSERT_TRUE(saved.lastConnectionTestDate);
    EXPECT_GE(*saved.lastConnectionTestDate, before);
    EXPECT_EQ(saved.email, user);
    expectNoPassword(box, r, server.password);

    // status now reports the account as ready, with the recorded test.
    const ChildResult status = box.cli({"status"});
    EXPECT_EQ(status.status, 0);
    // The status command prints JSON, and lastConnectionTest is read through the returned
    // optional.
    const JSONValue s = JSONValue::parse(status.out);
    EXPECT_EQ(s["configured"], JSONValue(true));
    EXPECT_EQ((*s["lastConnectionTest"])["success"], JSONValue(true));
    expectNoPassword(box, status, server.password);
}

TEST_F(CLIConnection, ServerWithoutMove) {
    // A second Dovecot, found through its own environment variable, for which the helper must
    // report MOVE as unsupported.
    const DovecotServer nomove = DovecotServer::fromEnvironment("MOSSGATE_DOVECOT_NOMOVE_ENV");
    const std::string user = nomove.newAccount(true);
    configure(box, user, nomove.host, nomove.port);
    storePassword(box, user, nomove.password);
    const ChildResult r = box.cli({"test-connection"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("   INBOX selected OK \xC2\xB7 MOVE supported: no\n"), std::string::npos) << r.out;
}

TEST_F(CLIConnection, WrongPasswordIsRecordedAsAFailure) {
    const std::string user = server.newAccount(true);
    configure(box, user, server.host, server.port);
    // A wrong password is stored, so login fails. The failure must still be recorded with a date,
    // unlike the missing-password case below.
    storePassword(box, user, "wrong-" + server.password);
    const ChildResult r = box.cli({"test-connection"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\xE2\x9D\x8C Connection failed: " + IMAPError::authenticationFailed().description() + "\n");
    const AppConfig saved = box.store().load();
    EXPECT_EQ(saved.lastConnectionTestSuccess, false);
    EXPECT_TRUE(saved.lastConnectionTestDate);
    expectNoPassword(box, r, "wrong-" + server.password);
}

TEST_F(CLIConnection, MissingOrEmptyPasswordLeavesTheConfigurationAlone) {
    const std::string user = server.newAccount(true);
    configure(box, user, server.host, server.port);
    const std::string before = box.configText();
    // The message shows only the redacted address, never the full one.
    const std::string message = "No app password in Keychain for " + AppLogger::redact(user) + ".\n";
    ChildResult r = box.cli({"test-connection"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(r.out, "");
    // Without a password nothing is recorded: the configuration text must stay byte-for-byte
    // unchanged.
    EXPECT_EQ(box.configText(), before);

    // An empty stored password must be treated exactly like a missing one.
    storePassword(box, user, "");
    r = box.cli({"test-connection"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(box.configText(), before);
}

// A setting the app saves while a slow test runs must survive the test's own save.
TEST_F(CLIConnection, KeepsSettingsSavedDuringTheTest) {
    // A plain TCP listener that never speaks TLS. Binding with a zeroed port lets the kernel pick
    // a free port, which getsockname reads back.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    const std::string user = "someone@mossgate.test";
    configure(box, user, "127.0.0.1", ntohs(address.sin_port));
    // Without the password the helper never connects, and accept() below would wait for ever.
    ASSERT_NO_FATAL_FAILURE(storePassword(box, user, "pw-not-shown"));

    // Runs the CLI on another thread. The lambda captures box by reference, so test.get() must
    // finish before the fixture is destroyed.
    auto test = std::async(std::launch::async, [&] { return box.cli({"test-connection"}); });
    const int connection = ::accept(listener, nullptr, nullptr);  // the helper is now waiting for TLS
    ASSERT_GE(connection, 0);
    // Saves changed settings while the CLI is still in flight. Its later save of the failed result
    // must keep these fields, as the assertions below require.
    AppConfig changed = box.store().load();
    changed.safety.readOnly = false;
    changed.safety.maxFetch = 7;
    box.store().save(changed);
    ::close(connection);  // no TLS: the test fails
    // Waits for the child to exit after the closed connection made it fail.
    const ChildResult r = test.get();
    ::close(listener);

    EXPECT_EQ(r.status, 1);
    // rfind with position 0 works as a starts-with check.
    EXPECT_EQ(r.err.rfind("\xE2\x9D\x8C Connection failed: ", 0), 0u) << r.err;
    const AppConfig saved = box.store().load();
    EXPECT_EQ(saved.lastConnectionTestSuccess, false);
    EXPECT_FALSE(saved.safety.readOnly);
    EXPECT_EQ(saved.safety.maxFetch, 7);
}

// In-process, so the log buffer can be read: neither the password nor the full address is logged.
TEST_F(CLIConnection, LogsNeitherThePasswordNorTheAddress) {
    // Unlike the other tests, this one calls CLIRunner directly in this process instead of through
    // a child.
    const std::string user = server.newAccount(true);
    configure(box, user, server.host, server.port);
    storePassword(box, user, server.password);
    // The shared configuration store reads these on first use, which is this call.
    ::setenv("HOME", (box.root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (box.root / "config").c_str(), 1);
    // Cleared so that only entries from the two calls below are examined.
    LogBuffer::shared().clear();
    ASSERT_EQ(CLIRunner::testConnection(), 0);
    ASSERT_EQ(CLIRunner::status(), 0);
    const std::vector<LogEntry> entries = LogBuffer::shared().snapshot();
    ASSERT_FALSE(entries.empty());
    bool redactedLine = false;
    for (const LogEntry& e : entries) {
        EXPECT_EQ(e.message.find(server.password), std::string::npos) << e.message;
        EXPECT_EQ(e.message.find(user), std::string::npos) << e.message;
        // At least one entry must carry the redacted address. This shows that the address was
        // logged, but only in redacted form.
        redactedLine = redactedLine || e.message.find(AppLogger::redact(user)) != std::string::npos;
    }
    EXPECT_TRUE(redactedLine);
}
