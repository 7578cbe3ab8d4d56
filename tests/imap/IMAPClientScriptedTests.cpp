// IMAPClient against a scripted TLS server: exact command bytes, and the faults a real server
// will not produce on demand (silence, closes mid-line, refused literals, unreadable completions).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "imap/IMAPClient.hpp"
#include "imap/IMAPCommandEngine.hpp"
#include "imap/IMAPConnection.hpp"
#include "imap/IMAPError.hpp"
#include "imap/ScriptedTLSServer.hpp"

namespace mossgate {
namespace {

using testsupport::ScriptedPeer;
using testsupport::ScriptedTLSServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto shortTimeout = 300ms;

// Reads one line from the client and throws on any difference, so a script stops at the first
// command that deviates from what the test expects; both strings appear in the message to show
// what went wrong.
void expectLine(ScriptedPeer& p, const std::string& expected) {
    std::string line = p.readLine();
    if (line != expected) throw std::runtime_error("expected <" + expected + "> but the client sent <" + line + ">");
}

// Greeting, LOGIN accepted, CAPABILITY answered: what every session starts with.
void prelude(ScriptedPeer& p, const std::string& capabilities = "IMAP4rev1 MOVE") {
    // Tags A0001 and A0002 are used here, so every script that runs this expects the client's next
    // command to carry A0003.
    p.send("* OK scripted server ready\r\n");
    expectLine(p, "A0001 LOGIN \"user@example.test\" \"secret\"");
    p.send("A0001 OK logged in\r\n");
    expectLine(p, "A0002 CAPABILITY");
    p.send("* CAPABILITY " + capabilities + "\r\nA0002 OK done\r\n");
}

// Leaves a read-only INBOX with three messages selected after tag A0003, so the next command is
// A0004.
void preludeAndExamine(ScriptedPeer& p) {
    prelude(p);
    expectLine(p, "A0003 EXAMINE INBOX");
    p.send("* 3 EXISTS\r\nA0003 OK [READ-ONLY] done\r\n");
}

// Each test client logs in with the same account and password that prelude expects, and gives up
// on a silent server after 300 ms unless another timeout is passed.
IMAPClient clientFor(const ScriptedTLSServer& server, std::chrono::milliseconds timeout = shortTimeout) {
    return IMAPClient("localhost", server.port(), "user@example.test", "secret", timeout);
}

// Runs `action` and returns the kind of IMAPError it throws.
IMAPError caught(const std::function<void()>& action) {
    // Returns the IMAPError by value so a test can check its kind, text and description after the
    // throwing call has ended. Any other exception propagates, and a call that returns normally
    // becomes a runtime_error that the fault loop reports as a failure.
    try {
        action();
    } catch (const IMAPError& e) {
        return e;
    }
    throw std::runtime_error("no IMAPError thrown");
}

double secondsSince(Clock::time_point start) {
    // Converts a steady_clock difference to fractional seconds, so a 300 ms timeout reads as about
    // 0.3.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string certificateDir() {
    return std::getenv("MOSSGATE_TEST_CERT_DIR");
}

// Set by a script once the client may go on; the test's thread waits for it.
class Signal {
  public:
    // Sets the flag under the lock before notifying, so a waiter that checks the predicate cannot
    // miss the change.
    void set() {
        std::lock_guard lock(mutex_);
        set_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups and against set() having run before
        // wait(). After five seconds without a signal the test thread throws instead of hanging.
        if (!changed_.wait_for(lock, 5s, [&] { return set_; })) throw std::runtime_error("the script never signalled");
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

TEST(IMAPClientScripted, SendsTheExactCommandBytes) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        p.send("* OK ready\r\n");
        // The LOGIN line is read without a check here; the password escaping is checked afterwards
        // against everything the server received.
        p.readLine();
        p.send("A0001 OK logged in\r\n");
        expectLine(p, "A0002 CAPABILITY");
        // A completion longer than the 512 bytes that are examined still completes.
        p.send("* CAPABILITY imap4rev1 Move \"X-Quoted\" (LIST)\r\nA0002 OK " + std::string(600, 'x') + "\r\n");
        expectLine(p, "A0003 EXAMINE INBOX");
        p.send("* 3 EXISTS\r\nA0003 OK [READ-ONLY] done\r\n");
        // Both texts are sent as literals: the sender's name takes six bytes in UTF-8, two
        // characters of three bytes each. The 23:59 on the since date does not move it to the next
        // day, because only the date is sent.
        expectLine(p, "A0004 UID SEARCH CHARSET UTF-8 UNSEEN SINCE 5-Jan-2025 BEFORE 7-Feb-2025 FROM {6}");
        p.send("+ go on\r\n");
        if (p.readExactly(6) != "鈴木") throw std::runtime_error("literal bytes differ");
        // Counts the subject's bytes: a, space, quote, b, quote, space, backslash, space and the
        // three characters of {1} make 11. Its quotes and backslash make the client send it as a
        // literal.
        expectLine(p, " SUBJECT {11}");
        // A continuation with an empty text after the "+" must still release the literal.
        p.send("+ \r\n");
        if (p.readExactly(11) != "a \"b\" \\ {1}") throw std::runtime_error("literal bytes differ");
        // The empty line is the CRLF that ends the command after its last literal.
        expectLine(p, "");
        // Mixes in a token that is not a number and 4294967296, which is one past the largest
        // 32-bit value. Neither may reach the result; only 3, 10 and 7 are valid UIDs.
        p.send("* SEARCH 3 10 x 4294967296 7\r\nA0004 OK done\r\n");
        expectLine(p, "A0005 UID SEARCH ALL");
        p.send("* SEARCH\r\nA0005 OK done\r\n");
        expectLine(p, "A0006 LOGOUT");
        p.send("* BYE\r\nA0006 OK bye\r\n");
    });
    // This password holds a quote and a backslash, so the LOGIN string needs escaping; the script
    // does not check it while the session runs.
    auto client = IMAPClient("localhost", server.port(), "user@example.test", R"(p"w\d)", shortTimeout);
    EXPECT_TRUE(client.serverCapabilities().empty());
    client.connect();
    // The test expects the tokens upper-cased and unquoted, with the parenthesized list left out.
    EXPECT_EQ(client.serverCapabilities(), (std::vector<std::string>{"IMAP4REV1", "MOVE", "X-QUOTED"}));
    EXPECT_TRUE(client.supportsMove());
    client.selectInbox(true);

    IMAPSearchCriteria criteria;
    criteria.unreadOnly = true;
    criteria.since = std::chrono::sys_days{std::chrono::year{2025} / 1 / 5} + 23h + 59min;
    criteria.before = std::chrono::sys_days{std::chrono::year{2025} / 2 / 7};
    criteria.from = "鈴木";
    criteria.subject = "a \"b\" \\ {1}";
    criteria.freeText = "";  // empty texts add nothing
    // Of the valid UIDs 3, 10 and 7, with 2 as the limit, the test expects exactly 10 and 7.
    EXPECT_EQ(client.searchInbox(criteria, 2), (std::vector<std::uint32_t>{10, 7}));
    // Default criteria give the bare UID SEARCH ALL; an empty SEARCH line yields an empty vector.
    EXPECT_TRUE(client.searchInbox({}, 5).empty());
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
    // The first 34 bytes reach the password's opening quote and its first character. This shows
    // LOGIN was the first thing sent, and the find below checks the escaped quote and backslash.
    EXPECT_EQ(server.received().substr(0, 34), "A0001 LOGIN \"user@example.test\" \"p");
    EXPECT_NE(server.received().find(R"(A0001 LOGIN "user@example.test" "p\"w\\d")"), std::string::npos);
}

TEST(IMAPClientScripted, ReadsResponsesSentOneBytePerPacket) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        // Each byte arrives on its own, so every line and literal must be put together from many
        // reads.
        p.sendBytewise("* OK ready\r\n");
        expectLine(p, "A0001 LOGIN \"user@example.test\" \"secret\"");
        p.sendBytewise("A0001 OK logged in\r\n");
        expectLine(p, "A0002 CAPABILITY");
        p.sendBytewise("* CAPABILITY IMAP4rev1\r\nA0002 OK done\r\n");
        expectLine(p, "A0003 SELECT INBOX");
        p.sendBytewise("A0003 OK [READ-WRITE] done\r\n");
        // The duplicate 5 is passed through to the server unchanged.
        expectLine(p, "A0004 UID FETCH 5,3,5 (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)");
        // Out of request order, with one message nobody asked for.
        p.sendBytewise(
            "* 2 FETCH (UID 3 FLAGS (\\Seen))\r\n* 9 FETCH (UID 9 FLAGS ())\r\n"
            "* 4 FETCH (UID 5 FLAGS () BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"UTF-8\") NIL NIL "
            "\"QUOTED-PRINTABLE\" 12 1))\r\nA0004 OK done\r\n");
        expectLine(p, "A0005 UID FETCH 5 (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)");
        p.sendBytewise(
            "* 4 FETCH (UID 5 FLAGS () BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"UTF-8\") NIL NIL "
            "\"QUOTED-PRINTABLE\" 12 1))\r\nA0005 OK done\r\n");
        expectLine(p, "A0006 UID FETCH 5 (BODY.PEEK[1])");
        // The 12-byte literal counts Caf, the two quoted-printable escapes, CRLF and x. The test
        // expects it decoded to the UTF-8 é, with the CRLF kept.
        p.sendBytewise("* 4 FETCH (UID 5 BODY[1] {12}\r\nCaf=C3=A9\r\nx)\r\nA0006 OK done\r\n");
        expectLine(p, "A0007 LOGOUT");
        p.sendBytewise("A0007 OK bye\r\n");
    });
    auto client = clientFor(server, 5s);
    client.connect();
    client.selectInbox(false);
    auto messages = client.fetchMessages({5, 3, 5});
    // Three results for three requested UIDs: the duplicate 5 gets its own entry and UID 9 gets
    // none.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].uid, 5u);
    EXPECT_EQ(messages[1].uid, 3u);
    EXPECT_FALSE(messages[1].isUnread());
    EXPECT_EQ(messages[2].uid, 5u);
    auto body = client.fetchBodyText(5);
    EXPECT_TRUE(body.hadText);
    EXPECT_EQ(body.text, "Café\r\nx");
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
}

TEST(IMAPClientScripted, LateLinesAndMessagesWithoutText) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        prelude(p);
        expectLine(p, "A0003 SELECT INBOX");
        // An untagged line after the completion belongs to the next command's response.
        p.send("A0003 OK done\r\n* LIST () \"/\" Early\r\n");
        expectLine(p, "A0004 LIST \"\" \"*\"");
        // This folder arrives with a NIL delimiter and the \Noselect flag.
        p.send("* LIST (\\Noselect) NIL Parent\r\nA0004 OK done\r\n");
        expectLine(p, "A0005 UID FETCH 8 (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)");
        // The only part is an image, so there is no text part to fetch.
        p.send("* 1 FETCH (UID 8 BODYSTRUCTURE (\"IMAGE\" \"PNG\" NIL NIL NIL \"BASE64\" 10))\r\nA0005 OK done\r\n");
        expectLine(p, "A0006 UID FETCH 9 (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)");
        // A text part of zero size; its body is still fetched in the next command.
        p.send("* 2 FETCH (UID 9 BODYSTRUCTURE (\"TEXT\" \"PLAIN\" NIL NIL NIL \"7BIT\" 0 0))\r\nA0006 OK done\r\n");
        expectLine(p, "A0007 UID FETCH 9 (BODY.PEEK[1])");
        // An empty literal counts as no text, even though a text part exists.
        p.send("* 2 FETCH (UID 9 BODY[1] {0}\r\n)\r\nA0007 OK done\r\n");
        expectLine(p, "A0008 LOGOUT");
        p.send("A0008 OK bye\r\n");
    });
    auto client = clientFor(server);
    client.connect();
    client.selectInbox(false);
    auto folders = client.listFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].path, "Early");
    EXPECT_EQ(folders[1].path, "Parent");
    // The test expects "/" here even though this folder's LIST line gave NIL.
    EXPECT_EQ(folders[1].delimiter, "/");
    EXPECT_FALSE(folders[1].selectable);

    auto image = client.fetchBodyText(8);  // one command: no text part to fetch
    EXPECT_FALSE(image.hadText);
    EXPECT_EQ(image.text, "");
    auto empty = client.fetchBodyText(9);  // two commands: the part came back empty
    EXPECT_FALSE(empty.hadText);
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
}

// A server may send more FETCH data for a message at any time, its UID included (a flag change,
// say): such a line adds to what the message already has and must not wipe its envelope.
TEST(IMAPClientScripted, LaterFetchDataForAMessageAddsToIt) {
    // ENVELOPE fields in order: date, subject, from list, two NILs for sender and reply-to, one
    // recipient, and three NILs before the message id.
    const std::string envelope =
        "ENVELOPE (\"Mon, 1 Jul 2024 10:00:00 +0000\" \"Your verification code\" "
        "((\"Alice\" NIL \"alice\" \"example.com\")) NIL NIL ((NIL NIL \"user\" \"example.test\")) NIL NIL NIL "
        "\"<123@example.com>\")";
    const std::string structure = "BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"UTF-8\") NIL NIL \"7BIT\" 19 1)";
    ScriptedTLSServer server([&](ScriptedPeer& p) {
        preludeAndExamine(p);
        expectLine(p, "A0004 UID FETCH 123,7 (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)");
        // Every kind of partial line appears here. UID 7 gets flags before its envelope; UID 123
        // gets everything and then a later flag change; UID 7's second ENVELOPE is NIL.
        p.send(
            "* 2 FETCH (UID 7 FLAGS (\\Flagged))\r\n"
            "* 1 FETCH (UID 123 FLAGS () INTERNALDATE \"01-Jul-2024 10:00:00 +0000\" " +
            envelope + " " + structure +
            ")\r\n"
            "* 1 FETCH (UID 123 FLAGS (\\Seen))\r\n"
            "* 2 FETCH (UID 7 ENVELOPE (NIL \"Second\" NIL NIL NIL NIL NIL NIL NIL NIL) ENVELOPE NIL)\r\n"
            "A0004 OK done\r\n");
        expectLine(p, "A0005 UID FETCH 123 (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)");
        // The structure comes before the envelope this time, and a flag update follows. Parsing
        // has to accept FETCH items in any order.
        p.send("* 1 FETCH (UID 123 " + structure + " " + envelope + ")\r\n* 1 FETCH (UID 123 FLAGS (\\Seen))\r\n" +
               "A0005 OK done\r\n");
        // fetchBodyText takes the section "1" from the structure fetched just before it.
        expectLine(p, "A0006 UID FETCH 123 (BODY.PEEK[1])");
        p.send("* 1 FETCH (UID 123 BODY[1] {19}\r\nYour code is 483920)\r\nA0006 OK done\r\n");
        expectLine(p, "A0007 LOGOUT");
        p.send("A0007 OK bye\r\n");
    });
    auto client = clientFor(server);
    client.connect();
    client.selectInbox(true);
    auto messages = client.fetchMessages({123, 7});
    ASSERT_EQ(messages.size(), 2u);
    const IMAPMessage& code = messages[0];
    EXPECT_EQ(code.uid, 123u);
    EXPECT_EQ(code.flags, std::vector<std::string>{"\\Seen"});  // updated by the later line
    EXPECT_EQ(code.internalDate, "01-Jul-2024 10:00:00 +0000");
    EXPECT_EQ(code.envelope.subject, "Your verification code");
    ASSERT_EQ(code.envelope.from.size(), 1u);
    EXPECT_EQ(code.envelope.from[0].display(), "Alice <alice@example.com>");
    ASSERT_TRUE(code.bodyInfo.preferredText);
    EXPECT_EQ(code.bodyInfo.preferredText->section, "1");
    const IMAPMessage& second = messages[1];
    EXPECT_EQ(second.uid, 7u);
    EXPECT_EQ(second.flags, std::vector<std::string>{"\\Flagged"});
    // The NIL envelope that came after it left the subject of the earlier envelope in place.
    EXPECT_EQ(second.envelope.subject, "Second");  // an ENVELOPE NIL carries no envelope

    auto body = client.fetchBodyText(123);
    EXPECT_TRUE(body.hadText);
    EXPECT_EQ(body.text, "Your code is 483920");
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
}

TEST(IMAPClientScripted, FailedLoginStillLogsOut) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        p.send("* OK ready\r\n");
        p.readLine();
        // A NO with the AUTHENTICATIONFAILED code must map to authenticationFailed, not to a
        // generic failure.
        p.send("A0001 NO [AUTHENTICATIONFAILED] nope\r\n");
        expectLine(p, "A0002 LOGOUT");
        p.send("A0002 OK bye\r\n");
    });
    auto client = clientFor(server);
    EXPECT_EQ(caught([&] { client.connect(); }).kind(), IMAPError::Kind::authenticationFailed);
    // After a refused login, disconnect still sends LOGOUT with the next tag, A0002.
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
}

TEST(IMAPClientScripted, ControlCharacterInPasswordSendsNoLogin) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        p.send("* OK ready\r\n");
        // The tab makes connect fail before LOGIN is written, and LOGOUT gets tag A0001: the
        // refused command used up no tag.
        expectLine(p, "A0001 LOGOUT");
        p.send("A0001 OK bye\r\n");
    });
    IMAPClient client("localhost", server.port(), "user@example.test", "pass\tword", shortTimeout);
    auto error = caught([&] { client.connect(); });
    EXPECT_EQ(error.kind(), IMAPError::Kind::invalidArgument);
    EXPECT_EQ(error.description(), "Invalid argument: control character in IMAP argument");
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    // Checks every byte received, so no part of a LOGIN went out.
    EXPECT_EQ(server.received(), "A0001 LOGOUT\r\n");
}

TEST(IMAPClientScripted, RejectedMoveAndFailedCopy) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        prelude(p);
        expectLine(p, "A0003 SELECT INBOX");
        p.send("A0003 OK done\r\n");
        // The quote inside the mailbox name is escaped with a backslash.
        expectLine(p, "A0004 UID MOVE 7 \"Arch\\\"ive\"");
        // The test expects the tab in the status text to come back as a single space.
        p.send("A0004 NO [CANNOT]\tnot here\r\n");
        expectLine(p, "A0005 UID MOVE 7 \"Archive\"");
        // A BAD to MOVE, when the last argument to move is true, makes the client try UID COPY
        // next.
        p.send("A0005 BAD unknown command\r\n");
        expectLine(p, "A0006 UID COPY 7 \"Archive\"");
        // This NO to the COPY fails the whole move. The UID STORE that follows is markRead's, not
        // a deletion.
        p.send("A0006 NO [TRYCREATE] no such mailbox\r\n");
        expectLine(p, "A0007 UID STORE 7 +FLAGS (\\Seen)");
        p.send("* 1 FETCH (UID 7 FLAGS (\\Seen))\r\nA0007 OK done\r\n");
        expectLine(p, "A0008 LOGOUT");
        p.send("A0008 OK bye\r\n");
    });
    auto client = clientFor(server);
    EXPECT_FALSE(client.isUsable());
    client.connect();
    // Fails before sending anything: SELECT still gets tag A0003.
    EXPECT_EQ(caught([&] { client.markRead(7); }).kind(), IMAPError::Kind::mailboxNotSelected);
    client.selectInbox(false);

    auto rejected = caught([&] { client.move(7, "Arch\"ive", false); });
    EXPECT_EQ(rejected.kind(), IMAPError::Kind::moveRejected);
    EXPECT_EQ(rejected.text(), "[CANNOT] not here");
    // The carriage return is refused on the client side, so no command goes out and the tags
    // continue at A0005.
    EXPECT_EQ(caught([&] { client.move(7, "Bad\rName", true); }).kind(), IMAPError::Kind::invalidArgument);

    auto copyFailed = caught([&] { client.move(7, "Archive", true); });
    // The description names only "UID" as the failing command, followed by the server's text.
    EXPECT_EQ(copyFailed.description(), "IMAP UID failed: [TRYCREATE] no such mailbox");
    // NO and BAD completions leave the stream in step, so the client stays usable.
    EXPECT_TRUE(client.isUsable());
    client.markRead(7);  // the session goes on after clean refusals
    client.disconnect();
    EXPECT_FALSE(client.isUsable());
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
    // The failed COPY must not be followed by marking the original for deletion.
    EXPECT_EQ(server.received().find("STORE 7 +FLAGS (\\Deleted)"), std::string::npos);
}

TEST(IMAPClientScripted, CommandsBeforeConnectOrAfterDisconnect) {
    // Port 1 is never connected to; every call below fails without touching the network.
    IMAPClient client("localhost", 1, "user@example.test", "secret", shortTimeout);
    client.disconnect();  // nothing to close, nothing thrown
    EXPECT_EQ(caught([&] { client.listFolders(); }).kind(), IMAPError::Kind::connectionClosed);
    EXPECT_EQ(caught([&] { client.selectInbox(true); }).kind(), IMAPError::Kind::connectionClosed);
    // With no connection and no mailbox, fetchMessages reports the missing selection rather than
    // the closed connection.
    EXPECT_EQ(caught([&] { client.fetchMessages({}); }).kind(), IMAPError::Kind::mailboxNotSelected);
    // 70000 lies beyond the 16-bit range of TCP ports, so connect must fail as connectionFailed.
    EXPECT_EQ(caught([&] { IMAPClient("localhost", 70000, "u", "p", shortTimeout).connect(); }).kind(),
              IMAPError::Kind::connectionFailed);
}

TEST(IMAPClientScripted, RefusesServersItCannotVerify) {
    {
        // The certificate is chosen by the "mismatch" argument; the test expects a hostname check
        // failure from it.
        ScriptedTLSServer server([](ScriptedPeer& p) { p.send("* OK ready\r\n"); }, ScriptedTLSServer::Mode::tls,
                                 "mismatch");
        auto client = clientFor(server);
        auto error = caught([&] { client.connect(); });
        EXPECT_EQ(error.kind(), IMAPError::Kind::connectionFailed);
        EXPECT_NE(error.text().find("hostname mismatch"), std::string::npos) << error.text();
        client.disconnect();
        server.waitUntilDone();
        // The handshake fails, so not a single byte of IMAP reaches the server.
        EXPECT_EQ(server.received(), "");
    }
    {
        ScriptedTLSServer server([](ScriptedPeer& p) { p.send("* OK ready\r\n"); });
        std::string trusted = std::getenv("SSL_CERT_FILE");
        ::setenv("SSL_CERT_FILE", (certificateDir() + "/other-ca.pem").c_str(), 1);
        auto client = clientFor(server);
        auto error = caught([&] { client.connect(); });
        ::setenv("SSL_CERT_FILE", trusted.c_str(), 1);
        EXPECT_EQ(error.kind(), IMAPError::Kind::connectionFailed);
        EXPECT_NE(error.text().find("certificate verify failed"), std::string::npos) << error.text();
        client.disconnect();
        server.waitUntilDone();
        EXPECT_EQ(server.received(), "");
    }
}

// Faults that put the stream out of step: the call fails, later commands fail at once with
// connectionClosed, and disconnect sends no LOGOUT into the stale stream.
struct FaultCase {
    // name labels the case in trace output. mode sets how the server behaves in the TLS handshake.
    // script runs on the server side and action on the client side.
    const char* name;
    ScriptedTLSServer::Mode mode;
    std::function<void(ScriptedPeer&)> script;
    std::function<void(IMAPClient&)> action;
    IMAPError::Kind expected;
    const char* expectedText;  // nullptr: not checked
    // When set, the error must be the timeout description and take at least most of the 300 ms
    // timeout.
    bool timesOut;
    // Used to check that no tag after this one reached the server.
    int failingTag;  // the command that failed (0: none had started)
};

// Builds criteria whose only condition is FROM, which makes the search send its sender as a
// literal.
IMAPSearchCriteria fromSender(std::string sender) {
    IMAPSearchCriteria criteria;
    criteria.from = std::move(sender);
    return criteria;
}

TEST(IMAPClientScripted, FaultsBreakTheSession) {
    using Kind = IMAPError::Kind;
    // Shared by one case's script and its action; it is declared outside the table because both
    // lambdas capture it by reference.
    Signal staleArrived;
    auto connect = [](IMAPClient& c) { c.connect(); };
    auto examine = [](IMAPClient& c) {
        c.connect();
        c.selectInbox(true);
    };
    const std::vector<FaultCase> cases = {
        {"silence during the TLS handshake", ScriptedTLSServer::Mode::noHandshake,
         [](ScriptedPeer& p) { p.waitForClose(); }, connect, Kind::timeout, nullptr, true, 0},
        {"no greeting", ScriptedTLSServer::Mode::tls, [](ScriptedPeer& p) { p.waitForClose(); }, connect, Kind::timeout,
         nullptr, true, 0},
        {"a receive that never completes mid-response", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             prelude(p);
             p.readLine();
             // Stops in the middle of an untagged line with no CRLF, so the client's read blocks
             // past its timeout.
             p.send("* 3 EXISTS\r\n* OK [UIDVALIDITY 1] ");
             // One second is far beyond the 300 ms timeout.
             p.pause(1s);
             // Arrives after the time-out; must never be read as the next command's reply.
             p.send("x\r\nA0003 OK done\r\n* LIST () \"/\" Stale\r\n");
         },
         examine, Kind::timeout, nullptr, true, 3},
        {"a send that never completes", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             p.send("+ go\r\n");
             p.pause(2s);  // reads nothing while the client pushes its literal
         },
         [&](IMAPClient& c) {
             examine(c);
             // 64 << 20 is 67,108,864 bytes, far more than socket buffers can absorb while the
             // server reads nothing. The client's write stalls until its timeout.
             c.searchInbox(fromSender(std::string(std::size_t{64} << 20, 'a')), 10);
         },
         Kind::timeout, nullptr, true, 4},
        {"close in the middle of a line", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             // The greeting is cut off with no CRLF before the connection closes.
             p.send("* OK hel");
             p.closeAbruptly();
         },
         connect, Kind::connectionClosed, nullptr, false, 0},
        {"close in the middle of a literal", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             p.send("* OK ready\r\n");
             p.readLine();
             p.send("A0001 OK in\r\n");
             p.readLine();
             // Announces ten literal bytes but sends three before closing, so the failure comes
             // inside CAPABILITY's response (tag 2).
             p.send("* CAPABILITY {10}\r\nabc");
             p.closeAbruptly();
         },
         connect, Kind::connectionClosed, nullptr, false, 2},
        {"tagged line whose status lies past 512 bytes", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             // 520 spaces push "OK" beyond the 512 bytes the client examines, so the completion
             // cannot be read. The error text is just the tag.
             p.send("A0004 " + std::string(520, ' ') + "OK done\r\n* LIST () \"/\" Stale\r\nA0005 OK\r\n");
         },
         [&](IMAPClient& c) {
             examine(c);
             c.listFolders();
         },
         Kind::unexpectedResponse, "A0004", false, 4},
        {"literal announcement answered with a stale completion", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             // Answers A0004's literal announcement with the previous command's tag.
             p.send("A0003 OK late\r\n");
         },
         [&](IMAPClient& c) {
             examine(c);
             c.searchInbox(fromSender("alice"), 10);
         },
         Kind::unexpectedResponse, "A0003 OK late", false, 4},
        // The search would run without its FROM text: no success may come before the literal went.
        {"literal announcement answered with our own OK", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             // A completion for A0004 before the literal was sent would make the search run
             // without its FROM text.
             p.send("* SEARCH 1 2 3\r\nA0004 OK done\r\n");
         },
         [&](IMAPClient& c) {
             examine(c);
             c.searchInbox(fromSender("alice"), 10);
         },
         Kind::unexpectedResponse, "A0004 OK done", false, 4},
        // A "+" nobody waits for would be taken by the next literal, whose bytes would then go
        // before the server asked for them.
        {"a continuation during a command without literals", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             p.send("+ stray\r\n* LIST () \"/\" Stale\r\nA0004 OK done\r\n");
         },
         [&](IMAPClient& c) {
             examine(c);
             c.listFolders();
         },
         Kind::unexpectedResponse, "+ stray", false, 4},
        {"a second continuation after the literal went", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             p.send("+ go\r\n");
             // Takes the five bytes of "alice"; the readLine after it takes the CRLF that ends the
             // command.
             p.readExactly(5);
             p.readLine();
             p.send("+ again\r\n* SEARCH 1\r\nA0004 OK done\r\n");
         },
         [&](IMAPClient& c) {
             examine(c);
             c.searchInbox(fromSender("alice"), 10);
         },
         Kind::unexpectedResponse, "+ again", false, 4},
        // Left over after a completion, the "+" would let the search's FROM text go unasked.
        {"a continuation waiting when a command begins", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             prelude(p);
             expectLine(p, "A0003 EXAMINE INBOX");
             // The "+ stale" arrives in the same record as the EXAMINE completion. The search must
             // fail before sending anything, so A0004 never appears.
             p.send("* 3 EXISTS\r\nA0003 OK [READ-ONLY] done\r\n* 4 EXISTS\r\n+ stale\r\n");
             p.waitForClose();
         },
         [&](IMAPClient& c) {
             examine(c);
             c.searchInbox(fromSender("alice"), 10);
         },
         Kind::unexpectedResponse, "+ stale", false, 3},
        // The same in a record of its own after the completion's, on the client's socket but not
        // yet read when the search begins.
        {"a continuation arrived unread when a command begins", ScriptedTLSServer::Mode::tls,
         [&](ScriptedPeer& p) {
             prelude(p);
             expectLine(p, "A0003 EXAMINE INBOX");
             p.send("* 3 EXISTS\r\nA0003 OK [READ-ONLY] done\r\n");
             // A separate send, so the stale "+" comes in a record of its own after the
             // completion.
             p.send("* 4 EXISTS\r\n+ stale\r\n");
             // Waits until the client's side has the bytes, then lets the client's thread start
             // the search.
             p.waitUntilReceived();
             staleArrived.set();
             p.waitForClose();
         },
         [&](IMAPClient& c) {
             examine(c);
             staleArrived.wait();
             c.searchInbox(fromSender("alice"), 10);
         },
         Kind::unexpectedResponse, "+ stale", false, 3},
        {"a response line past the size limit", ScriptedTLSServer::Mode::tls,
         [](ScriptedPeer& p) {
             preludeAndExamine(p);
             p.readLine();
             // The literal announces 104,857,600 bytes (100 × 2^20); the test expects the client
             // to refuse it instead of waiting for it.
             p.send("* 1 FETCH (UID 1 BODY[1] {104857600}\r\nabc");
             p.waitForClose();
         },
         [&](IMAPClient& c) {
             examine(c);
             c.fetchBodyText(1);
         },
         Kind::unexpectedResponse, nullptr, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTLSServer server(c.script, c.mode);
        auto client = clientFor(server);
        auto start = Clock::now();
        std::optional<IMAPError> caughtError;
        try {
            // caught turns a call that succeeded into a runtime_error, which is handled next.
            caughtError = caught([&] { c.action(client); });
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();  // the call succeeded: report it and go on with the next case
            continue;
        }
        const IMAPError& error = *caughtError;
        double elapsed = secondsSince(start);
        // The description is streamed with the assertion to show what went wrong when the kind
        // differs.
        EXPECT_EQ(error.kind(), c.expected) << error.description();
        if (c.expectedText) {
            EXPECT_EQ(error.text(), c.expectedText);
        }
        if (c.timesOut) {
            EXPECT_EQ(error.description(), "The IMAP server did not respond in time.");
            // 0.25 s leaves a small margin below the 300 ms client timeout.
            EXPECT_GE(elapsed, 0.25);
        }
        EXPECT_LT(elapsed, 5.0);  // no hang; generous for loaded sanitizer runs
        // Each fault in the table must leave the client unusable.
        EXPECT_FALSE(client.isUsable());

        // Waits past the cases' one-second pauses so that stale server bytes are already on the
        // socket. The next call must still ignore them.
        std::this_thread::sleep_for(c.timesOut ? 1200ms : 0ms);  // let late bytes arrive
        auto next = Clock::now();
        EXPECT_EQ(caught([&] { client.listFolders(); }).kind(), Kind::connectionClosed);
        // The refusal must come at once, without waiting on the network.
        EXPECT_LT(secondsSince(next), 0.2);
        client.disconnect();
        server.waitUntilDone();
        // Neither the LIST nor a LOGOUT went out after the failed command.
        std::string nextTag = c.failingTag < 9 ? "A000" : "A00";
        nextTag += std::to_string(c.failingTag + 1);
        EXPECT_EQ(server.received().find(nextTag + " "), std::string::npos) << server.received();
    }
}

// A server may send untagged data at any time, also between a literal's announcement and its "+";
// such a line used to break the command. A NO or BAD in place of the "+" ends the command.
TEST(IMAPClientScripted, LiteralWaitGathersUntaggedDataAndTakesAnEarlyCompletion) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        // The engine runs without login, so its first command has tag A0001. The literal's
        // announcement ends the line while the engine waits for the "+".
        expectLine(p, "A0001 X {3}");
        // Before the "+" come an untagged line and an untagged line carrying its own five-byte
        // literal; both must be collected, not taken as the continuation.
        p.send("* 4 EXISTS\r\n* OK [ALERT] {5}\r\nhello\r\n+ go\r\n");
        if (p.readExactly(3) != "abc") throw std::runtime_error("literal bytes differ");
        expectLine(p, " Y {2}");
        p.send("* 1 EXPUNGE\r\n+ \r\n");
        if (p.readExactly(2) != "de") throw std::runtime_error("literal bytes differ");
        // The bare CRLF that ends the command after its second literal.
        expectLine(p, "");
        p.send("* DATA\r\nA0001 OK done\r\n");
        expectLine(p, "A0002 X {3}");
        // A NO takes the place of the "+", which ends the command; the literal must not follow it.
        p.send("* 5 EXISTS\r\nA0002 NO [CANNOT] no literals today\r\n");
        expectLine(p, "A0003 Z");
        p.send("A0003 OK still in step\r\n");
        p.waitForClose();
    });
    auto connection = std::make_unique<IMAPConnection>("localhost", server.port(), shortTimeout);
    connection->connect();
    IMAPCommandEngine engine;
    engine.attach(std::move(connection));
    using Arg = IMAPArg;

    // The pieces go out as "A0001 X {3}", then "abc", then " Y {2}", then "de", with a closing
    // CRLF.
    const auto both = engine.executeArgs({Arg::raw("X "), Arg::literal("abc"), Arg::raw(" Y "), Arg::literal("de")});
    // A line that carried a literal is returned with the literal's bytes joined on through CRLF.
    EXPECT_EQ(both.lines,
              (std::vector<std::string>{"* 4 EXISTS", "* OK [ALERT] {5}\r\nhello", "* 1 EXPUNGE", "* DATA"}));
    EXPECT_EQ(both.completion.status, IMAPParser::Completion::Status::ok);

    const auto refused = engine.executeArgs({Arg::raw("X "), Arg::literal("abc"), Arg::raw(" Y")});
    EXPECT_EQ(refused.lines, std::vector<std::string>{"* 5 EXISTS"});
    EXPECT_EQ(refused.completion.status, IMAPParser::Completion::Status::no);
    EXPECT_EQ(refused.completion.text, "[CANNOT] no literals today");
    // A refused literal ends the command cleanly, so the engine stays in step for the next one.
    EXPECT_TRUE(engine.isUsable());
    // Tag A0003 shows the refused command used only its own tag.
    EXPECT_EQ(engine.execute("Z").completion.text, "still in step");
    engine.close();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
    // The refused command's literal bytes must not appear right after its announcement.
    EXPECT_EQ(server.received().find("A0002 X {3}\r\nabc"), std::string::npos) << "no literal after the refusal";
}

// What has arrived before a command is read ahead of it without waiting, and keeps its place in
// the stream: a whole record's lines and a record that has come only in part, whose rest follows.
TEST(IMAPClientScripted, DataArrivedBeforeACommandKeepsItsPlace) {
    Signal arrived;
    ScriptedTLSServer server([&](ScriptedPeer& p) {
        prelude(p);
        expectLine(p, "A0003 SELECT INBOX");
        p.send("A0003 OK done\r\n");
        // A whole record, arriving before the client begins its LIST command.
        p.send("* LIST () \"/\" Early\r\n");
        // Only part of this record goes out now; the held-back tail is sent ahead of the next
        // send.
        p.sendHoldingBack("* LIST () \"/\" Split\r\n", 8);
        // Signals only once the client's socket has the data, so the client's LIST starts with it
        // already there.
        p.waitUntilReceived();
        arrived.set();
        expectLine(p, "A0004 LIST \"\" \"*\"");
        p.send("* LIST () \"/\" Late\r\nA0004 OK done\r\n");  // the held tail goes first
        expectLine(p, "A0005 LOGOUT");
        p.send("A0005 OK bye\r\n");
    });
    auto client = clientFor(server);
    client.connect();
    client.selectInbox(false);
    arrived.wait();
    std::vector<std::string> paths;
    for (const IMAPFolder& folder : client.listFolders()) paths.push_back(folder.path);
    // Data read ahead comes first, the split record is completed by its tail, and then come the
    // LIST command's own lines.
    EXPECT_EQ(paths, (std::vector<std::string>{"Early", "Split", "Late"}));
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
}

TEST(IMAPClientScripted, GreetingWithoutAsterisk) {
    ScriptedTLSServer server([](ScriptedPeer& p) {
        // A greeting without "*" is refused, but the connection is still in step, so LOGOUT
        // follows as A0001.
        p.send("HELLO\tthere\r\n");
        expectLine(p, "A0001 LOGOUT");
        p.send("A0001 OK bye\r\n");
    });
    auto client = clientFor(server);
    auto error = caught([&] { client.connect(); });
    EXPECT_EQ(error.kind(), IMAPError::Kind::unexpectedResponse);
    // The tab in the server's line comes back as a single space in the description.
    EXPECT_EQ(error.description(), "Unexpected IMAP response: HELLO there");
    client.disconnect();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(server.failure(), "");
}

}  // namespace
}  // namespace mossgate
