// IMAPClient against a real Dovecot (the `dovecot` and `dovecot_nomove` fixtures). Every test
// works in a fresh account seeded with tests/support/mail/*.eml; Dovecot's rawlog shows what the
// client sent, so the tests also check what it never sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "imap/IMAPClient.hpp"
#include "imap/IMAPError.hpp"
#include "imap/MailboxMapper.hpp"
#include "support/DovecotFixture.hpp"

namespace mossgate {
namespace {

using testsupport::DovecotServer;
using namespace std::chrono_literals;

// True when part occurs anywhere in text. Log checks therefore match a command anywhere in the
// log, not at the start of a line.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Counts the .eml seed files, which is the number of messages every new INBOX starts with.
std::size_t fixtureMailCount() {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MOSSGATE_TESTS_DIR "/support/mail")) {
        if (entry.path().extension() == ".eml") ++n;
    }
    return n;
}

std::chrono::sys_seconds day(int y, unsigned m, unsigned d) {
    // Returns noon UTC of the given day. For example, day(2024, 5, 9) is 2024-05-09 12:00:00, and
    // the search sends only its date, 9-May-2024.
    return std::chrono::sys_days{std::chrono::year{y} / m / d} + 12h;
}

// The servers are function-local statics, so each one is built on first use and shared by all
// later tests. account() records every account a test makes, so that TearDown can read what the
// client sent to each.
class DovecotTest : public ::testing::Test {
  protected:
    static DovecotServer& normal() {
        static DovecotServer server = DovecotServer::fromEnvironment("MOSSGATE_DOVECOT_ENV");
        return server;
    }
    static DovecotServer& nomove() {
        static DovecotServer server = DovecotServer::fromEnvironment("MOSSGATE_DOVECOT_NOMOVE_ENV");
        return server;
    }

    // Records the server and the new user together, so TearDown checks this account's log even
    // when several servers are used in one test.
    std::string account(const DovecotServer& server) {
        std::string user = server.newAccount();
        accounts_.emplace_back(&server, user);
        return user;
    }

    static IMAPClient clientFor(const DovecotServer& server, const std::string& user) {
        return IMAPClient(server.host, server.port, user, server.password, 10s);
    }

    // Message-ID → UID of every INBOX message.
    static std::map<std::string, std::uint32_t> uidsByMessageID(IMAPClient& client) {
        // Messages without a Message-ID are left out. If two messages share an ID, the UID fetched
        // later wins.
        std::map<std::string, std::uint32_t> uids;
        // An empty criteria set with a limit of 1000 covers the whole seeded INBOX. It needs a
        // mailbox selected or examined first, or searchInbox throws mailboxNotSelected.
        for (const auto& message : client.fetchMessages(client.searchInbox({}, 1000))) {
            if (message.envelope.messageID) uids[*message.envelope.messageID] = message.uid;
        }
        return uids;
    }

    static std::uint32_t uidOf(IMAPClient& client, const std::string& fixture) {
        auto uids = uidsByMessageID(client);
        auto found = uids.find("<" + fixture + "@fixtures.example.test>");
        // A missing fixture throws, and gtest reports the throw as a failure of the test.
        if (found == uids.end()) throw std::runtime_error("fixture mail " + fixture + " not in the INBOX");
        return found->second;
    }

    // Whatever a test did, the client never expunged or closed the mailbox.
    void TearDown() override {
        // Every account the test made is checked, including accounts on the server without MOVE.
        for (const auto& [server, user] : accounts_) {
            std::string sent = server->clientInput(user);
            // This is a plain substring check, so the word anywhere in the log, even inside an
            // argument, counts as sent.
            for (const char* forbidden : {"EXPUNGE", "CLOSE", "UNSELECT"}) {
                EXPECT_FALSE(contains(sent, forbidden)) << user << " sent " << forbidden << ":\n" << sent;
            }
        }
    }

  private:
    // The pointers point at the static servers, which outlive every fixture.
    std::vector<std::pair<const DovecotServer*, std::string>> accounts_;
};

TEST_F(DovecotTest, ConnectsLogsInAndReadsCapabilities) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    auto capabilities = client.serverCapabilities();
    EXPECT_TRUE(std::is_sorted(capabilities.begin(), capabilities.end()));
    EXPECT_NE(std::find(capabilities.begin(), capabilities.end(), "IMAP4REV1"), capabilities.end());
    EXPECT_TRUE(client.supportsMove());
    client.disconnect();
    // The log holds exactly these two lines. The tags count up by one per command, and A0001 does
    // not appear in this log.
    EXPECT_EQ(normal().clientInput(user), "A0002 CAPABILITY\nA0003 LOGOUT\n");
    // After disconnect, a command fails with connectionClosed; the client does not reconnect.
    try {
        client.listFolders();
        FAIL() << "listed folders after disconnect";
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.kind(), IMAPError::Kind::connectionClosed);
    }

    std::string other = account(nomove());
    auto withoutMove = clientFor(nomove(), other);
    withoutMove.connect();
    EXPECT_FALSE(withoutMove.supportsMove());
    // Its list is written out by hand: it must be this Dovecot's own, less MOVE.
    std::vector<std::string> lessMove;
    // copy_if keeps the order, so the expected list stays sorted, as the client's list is.
    std::copy_if(capabilities.begin(), capabilities.end(), std::back_inserter(lessMove),
                 [](const std::string& c) { return c != "MOVE"; });
    EXPECT_EQ(withoutMove.serverCapabilities(), lessMove);
    withoutMove.disconnect();
}

TEST_F(DovecotTest, WrongPasswordFailsAuthentication) {
    std::string user = account(normal());
    // The user exists, but this password is not the server's.
    IMAPClient client(normal().host, normal().port, user, "not-the-password", 10s);
    try {
        client.connect();
        FAIL() << "logged in with a wrong password";
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.kind(), IMAPError::Kind::authenticationFailed);
        EXPECT_EQ(e.description(), "Authentication failed. Check the email address and Apple app-specific password.");
    }
    // disconnect is also called after a failed connect, and the test expects it to pass without an
    // exception.
    client.disconnect();
}

TEST_F(DovecotTest, UnverifiableServerGetsNoLogin) {
    std::string user = account(normal());
    // Each refused connection must fail as connectionFailed with the certificate verification
    // text.
    auto expectRefused = [&](const std::string& host) {
        IMAPClient client(host, normal().port, user, normal().password, 10s);
        try {
            client.connect();
            FAIL() << "connected to " << host;
        } catch (const IMAPError& e) {
            EXPECT_EQ(e.kind(), IMAPError::Kind::connectionFailed) << e.description();
            EXPECT_TRUE(contains(e.description(), "Could not connect to the IMAP server: certificate verify failed"))
                << e.description();
        }
        client.disconnect();
    };
    {
        // A host name the certificate does not carry, though it reaches the same server.
        SCOPED_TRACE("wrong host name");
        // "127.1" is the short IPv4 form of 127.0.0.1.
        expectRefused("127.1");
    }
    {
        SCOPED_TRACE("untrusted CA");
        // SSL_CERT_FILE is the OpenSSL variable naming the trusted CA file. It is restored
        // afterwards so later tests trust the fixture's CA again.
        std::string trusted = std::getenv("SSL_CERT_FILE");
        ::setenv("SSL_CERT_FILE", normal().untrustedCAFile.c_str(), 1);
        expectRefused(normal().host);
        ::setenv("SSL_CERT_FILE", trusted.c_str(), 1);
    }
    std::ifstream log(normal().values.at("LOG_FILE"));
    std::stringstream text;
    text << log.rdbuf();
    // No line in the server log names this user, so neither attempt got as far as sending
    // credentials.
    EXPECT_FALSE(contains(text.str(), "user=<" + user + ">")) << "the server saw a login";
}

TEST_F(DovecotTest, ListsFoldersWithSpecialUse) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    auto folders = client.listFolders();
    client.disconnect();
    // Keying by path makes the check independent of the order of the LIST replies; INBOX carries
    // no special use.
    std::map<std::string, std::optional<std::string>> uses;
    for (const auto& folder : folders) {
        EXPECT_EQ(folder.delimiter, "/");
        EXPECT_TRUE(folder.selectable);
        uses[folder.path] = folder.specialUse;
    }
    EXPECT_EQ(uses, (std::map<std::string, std::optional<std::string>>{{"INBOX", std::nullopt},
                                                                       {"Archive", "\\Archive"},
                                                                       {"Drafts", "\\Drafts"},
                                                                       {"Sent", "\\Sent"},
                                                                       {"Junk", "\\Junk"},
                                                                       {"Trash", "\\Trash"}}));
    // In this account it resolves to the folder whose special use is \Trash.
    auto trash = MailboxMapper::trashFolder(folders);
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->path, "Trash");
    // An empty reference with "*" asks for every folder, and LIST is the third command after login
    // and CAPABILITY.
    EXPECT_TRUE(contains(normal().clientInput(user), "A0003 LIST \"\" \"*\"\n"));
}

TEST_F(DovecotTest, ExaminesForReadingAndSelectsForChanges) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    try {
        client.searchInbox({}, 10);
        FAIL() << "searched without a mailbox";
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.kind(), IMAPError::Kind::mailboxNotSelected);
    }
    // true sends EXAMINE (read-only) and false sends SELECT. Because EXAMINE carries tag A0003,
    // the search that failed before it sent no command.
    client.selectInbox(true);
    client.selectInbox(false);
    client.disconnect();
    std::string sent = normal().clientInput(user);
    EXPECT_TRUE(contains(sent, "A0003 EXAMINE INBOX\nA0004 SELECT INBOX\n")) << sent;
}

TEST_F(DovecotTest, SearchesEveryWay) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    client.selectInbox(true);
    auto ids = uidsByMessageID(client);
    auto uid = [&](const std::string& fixture) { return ids.at("<" + fixture + "@fixtures.example.test>"); };
    using UIDs = std::vector<std::uint32_t>;

    // UIDs come highest first. A limit of 3 keeps the first three of that order, and a limit of 0
    // gives an empty list.
    auto all = client.searchInbox({}, 1000);
    EXPECT_EQ(all.size(), fixtureMailCount());
    EXPECT_TRUE(std::is_sorted(all.rbegin(), all.rend())) << "not highest first";
    EXPECT_EQ(client.searchInbox({}, 3), UIDs(all.begin(), all.begin() + 3));
    EXPECT_TRUE(client.searchInbox({}, 0).empty());

    IMAPSearchCriteria unread;
    unread.unreadOnly = true;
    // Every seed mail is unread, so UNSEEN matches all of them.
    EXPECT_EQ(client.searchInbox(unread, 1000), all);

    IMAPSearchCriteria dates;
    // Since the 9th and before the 10th leaves only the mail dated 9 May.
    dates.since = day(2024, 5, 9);
    dates.before = day(2024, 5, 10);
    EXPECT_EQ(client.searchInbox(dates, 100), (UIDs{uid("05-html-only")}));

    // Days far off either way are searched as those very days, not wrapped round.
    using std::chrono::sys_days, std::chrono::year;
    struct FarCase {
        std::optional<sys_days> since, before;
        const char* command;
        UIDs expected;
    } farCases[] = {
        {sys_days{year{1012} / 8 / 1}, sys_days{year{9999} / 12 / 31},
         " UID SEARCH SINCE 1-Aug-1012 BEFORE 31-Dec-9999\n", all},
        {sys_days{year{9999} / 12 / 31}, std::nullopt, " UID SEARCH SINCE 31-Dec-9999\n", {}},
        {std::nullopt, sys_days{year{1012} / 8 / 1}, " UID SEARCH BEFORE 1-Aug-1012\n", {}},
        {sys_days{year{0} / 1 / 1}, std::nullopt, " UID SEARCH SINCE 1-Jan-0000\n", all},
    };
    // Bounds given as nullopt stay unset, so those commands carry only SINCE or only BEFORE. The
    // years are written with four digits, for example year 0 as 0000.
    for (const auto& c : farCases) {
        IMAPSearchCriteria far;
        if (c.since) far.since = *c.since;
        if (c.before) far.before = *c.before;
        EXPECT_EQ(client.searchInbox(far, 1000), c.expected) << c.command;
    }

    struct TextCase {
        const char* name;
        // A pointer to member picks which criteria field takes the term, so one loop covers
        // sender, subject and free text.
        std::optional<std::string> IMAPSearchCriteria::*field;
        std::string term;
        UIDs expected;
    };
    // The last case is sent as a literal, so its quotes and OR are searched as text rather than
    // read as syntax, and it matches nothing.
    const std::vector<TextCase> cases = {
        {"sender", &IMAPSearchCriteria::from, "bruno@example.net", {uid("02-quoted-printable")}},
        {"subject", &IMAPSearchCriteria::subject, "Quarterly planning", {uid("01-plain-text")}},
        {"free text", &IMAPSearchCriteria::freeText, "container gardening", {uid("04-multipart-alternative")}},
        {"subject in Japanese", &IMAPSearchCriteria::subject, "週末", {uid("10-utf8-8bit")}},
        {"body in Japanese", &IMAPSearchCriteria::freeText, "図書館", {uid("10-utf8-8bit")}},
        {"text that looks like IMAP", &IMAPSearchCriteria::subject, "\"final\" OR ALL", {}},
    };
    for (const auto& c : cases) {
        IMAPSearchCriteria criteria;
        criteria.*c.field = c.term;
        EXPECT_EQ(client.searchInbox(criteria, 100), c.expected) << c.name;
    }
    client.disconnect();

    std::string sent = normal().clientInput(user);
    EXPECT_TRUE(contains(sent, " UID SEARCH ALL\n")) << sent;
    EXPECT_TRUE(contains(sent, " UID SEARCH UNSEEN\n"));
    EXPECT_TRUE(contains(sent, " UID SEARCH SINCE 9-May-2024 BEFORE 10-May-2024\n"));
    for (const auto& c : farCases) EXPECT_TRUE(contains(sent, c.command)) << c.command << sent;
    EXPECT_TRUE(contains(sent, " UID SEARCH FROM {17}\nbruno@example.net\n"));
    // A non-ASCII term adds CHARSET UTF-8. {6} counts bytes, not characters: two three-byte
    // characters.
    EXPECT_TRUE(contains(sent, " UID SEARCH CHARSET UTF-8 SUBJECT {6}\n週末\n"));
    // No SELECT appears anywhere in the session, because every read here ran after EXAMINE.
    EXPECT_FALSE(contains(sent, "SELECT")) << "reads must not select read-write";
}

TEST_F(DovecotTest, FetchesSummariesInRequestOrder) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    client.selectInbox(true);
    std::uint32_t plain = uidOf(client, "01-plain-text");
    std::uint32_t qp = uidOf(client, "02-quoted-printable");
    std::uint32_t attachment = uidOf(client, "06-attachment");

    // 999999 is a UID no seed mail has. It is dropped from the result, and the rest come back in
    // the order asked, not in UID order.
    auto messages = client.fetchMessages({qp, 999999, attachment, plain});
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].uid, qp);
    EXPECT_EQ(messages[1].uid, attachment);
    EXPECT_EQ(messages[2].uid, plain);
    EXPECT_EQ(messages[0].envelope.subject, "Café menu for Friday");
    ASSERT_EQ(messages[0].envelope.from.size(), 1u);
    EXPECT_EQ(messages[0].envelope.from[0].display(), "Bruno Costa <bruno@example.net>");
    EXPECT_TRUE(messages[0].internalDate.has_value());
    EXPECT_TRUE(messages[0].isUnread());
    EXPECT_TRUE(messages[1].hasAttachments());
    EXPECT_FALSE(messages[2].hasAttachments());
    // For an unknown UID, fetchMessage gives nullopt, while fetchBodyText throws.
    EXPECT_FALSE(client.fetchMessage(999999).has_value());
    try {
        client.fetchBodyText(999999);
        FAIL();
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.description(), "Unexpected IMAP response: Message not found for UID 999999");
    }
    client.disconnect();
    // All the UIDs, the unknown one included, go into a single UID FETCH in the requested order.
    EXPECT_TRUE(contains(normal().clientInput(user), " UID FETCH " + std::to_string(qp) + ",999999," +
                                                         std::to_string(attachment) + "," + std::to_string(plain) +
                                                         " (UID FLAGS INTERNALDATE ENVELOPE BODYSTRUCTURE)\n"));
}

TEST_F(DovecotTest, FetchesDecodedBodyTextWithoutMarkingSeen) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    client.selectInbox(true);
    struct BodyCase {
        const char* fixture;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Absent strings check the decoding: no quoted-printable escapes, no HTML markup, style or
    // script text, and no escape sequence of the source charset may remain in the text.
    const std::vector<BodyCase> cases = {
        {"01-plain-text", {"notes from the quarterly planning session"}, {}},
        {"02-quoted-printable", {"crêpes, salade niçoise et un dessert très spécial", "Réservez"}, {"=C3"}},
        {"03-base64", {"Day 1: Lisbon", "Porto by train — seats 12A"}, {}},
        {"05-html-only",
         {"Order receipt #10234", "Total: € 42.50", "Tom & Jerry's <toys> — thanks!"},
         {"track()", "color: red", "<p>"}},
        {"08-iso-2022-jp", {"お疲れ様です"}, {"\x1b$B"}},
        {"10-utf8-8bit", {"週末は図書館が休館です。"}, {}},
    };
    std::vector<std::uint32_t> fetched;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::uint32_t uid = uidOf(client, c.fixture);
        fetched.push_back(uid);
        auto body = client.fetchBodyText(uid);
        EXPECT_TRUE(body.hadText);
        for (const auto& text : c.present) EXPECT_TRUE(contains(body.text, text)) << body.text;
        for (const auto& text : c.absent) EXPECT_FALSE(contains(body.text, text)) << body.text;
    }
    // Every body fetched above must leave its message unread.
    for (const auto& message : client.fetchMessages(fetched)) {
        EXPECT_TRUE(message.isUnread()) << "UID " << message.uid << " was marked seen";
    }
    client.disconnect();
    std::string sent = normal().clientInput(user);
    // BODY.PEEK[1] fetches part 1 without setting \Seen, which a plain BODY[ fetch would set, and
    // no such fetch appears.
    EXPECT_TRUE(contains(sent, " (BODY.PEEK[1])\n")) << sent;
    EXPECT_FALSE(contains(sent, "BODY[")) << sent;
}

TEST_F(DovecotTest, MovesWithMove) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    client.selectInbox(false);
    std::uint32_t uid = uidOf(client, "13-newsletter");
    // With MOVE supported, move returns moved, the message leaves the INBOX, and no COPY is sent.
    EXPECT_EQ(client.move(uid, "Archive", false), MoveOutcome::moved);
    EXPECT_FALSE(client.fetchMessage(uid).has_value()) << "still in the INBOX";
    client.disconnect();
    std::string sent = normal().clientInput(user);
    EXPECT_TRUE(contains(sent, " UID MOVE " + std::to_string(uid) + " \"Archive\"\n")) << sent;
    EXPECT_FALSE(contains(sent, "COPY"));
}

TEST_F(DovecotTest, FallsBackToCopyOnlyWhenAllowed) {
    std::string user = account(nomove());
    auto client = clientFor(nomove(), user);
    client.connect();
    client.selectInbox(false);
    std::uint32_t refused = uidOf(client, "13-newsletter");
    std::uint32_t copied = uidOf(client, "14-receipt");

    try {
        // This server refuses MOVE with NOPERM. With false as the third argument, the refusal
        // becomes moveRejected and no COPY follows.
        client.move(refused, "Archive", false);
        FAIL() << "the server without MOVE moved";
    } catch (const IMAPError& e) {
        EXPECT_EQ(e.kind(), IMAPError::Kind::moveRejected);
        EXPECT_EQ(e.text().rfind("[NOPERM] Permission denied", 0), 0u) << e.text();
        EXPECT_TRUE(contains(e.description(), "The mail server rejected the move ([NOPERM] Permission denied"));
    }
    // With true, the refused MOVE is followed by COPY and then a STORE of \Deleted; nothing is
    // expunged.
    EXPECT_EQ(client.move(copied, "Archive", true), MoveOutcome::copiedAndFlaggedDeleted);

    // Results keep the requested order, so [0] is the refused message and [1] the copied one.
    auto after = client.fetchMessages({refused, copied});
    ASSERT_EQ(after.size(), 2u) << "both stay in the INBOX: nothing is expunged";
    EXPECT_EQ(std::count(after[0].flags.begin(), after[0].flags.end(), "\\Deleted"), 0);
    EXPECT_EQ(std::count(after[1].flags.begin(), after[1].flags.end(), "\\Deleted"), 1);
    client.disconnect();

    std::string sent = nomove().clientInput(user);
    std::string r = std::to_string(refused), c = std::to_string(copied);
    EXPECT_TRUE(contains(sent, " UID MOVE " + r + " \"Archive\"\n"));
    EXPECT_FALSE(contains(sent, " UID COPY " + r + " ")) << sent;
    EXPECT_TRUE(contains(sent, " UID MOVE " + c + " \"Archive\"\n"));
    EXPECT_TRUE(contains(sent, " UID COPY " + c + " \"Archive\"\n"));
    // The copied message's log shows the full sequence: a MOVE attempt, then COPY, then STORE
    // +FLAGS (\Deleted).
    EXPECT_TRUE(contains(sent, " UID STORE " + c + " +FLAGS (\\Deleted)\n"));
}

TEST_F(DovecotTest, MarksOneMessageRead) {
    std::string user = account(normal());
    auto client = clientFor(normal(), user);
    client.connect();
    client.selectInbox(false);
    std::uint32_t uid = uidOf(client, "12-quoted-subject");
    // markRead needs the read-write SELECT made above, and it sends UID STORE +FLAGS (\Seen).
    client.markRead(uid);
    auto message = client.fetchMessage(uid);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isUnread());
    // The quoted words in the subject come back exactly as they appear in the envelope.
    EXPECT_EQ(message->envelope.subject, "Re: The \"final\" draft of \"Project Moss\"");
    IMAPSearchCriteria unread;
    unread.unreadOnly = true;
    // Exactly one fewer message is unread than the seed count.
    EXPECT_EQ(client.searchInbox(unread, 1000).size(), fixtureMailCount() - 1);
    client.disconnect();
    EXPECT_TRUE(contains(normal().clientInput(user), " UID STORE " + std::to_string(uid) + " +FLAGS (\\Seen)\n"));
}

}  // namespace
}  // namespace mossgate
