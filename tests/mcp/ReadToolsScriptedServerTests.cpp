// The read tools with a real IMAPClient against a scripted TLS server, for what a stand-in client
// cannot show: how the gate fares with the FETCH data a server actually sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "imap/IMAPClient.hpp"
#include "imap/ScriptedTLSServer.hpp"
#include "mcp/ToolTestSupport.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using testsupport::ScriptedPeer;
using testsupport::ScriptedTLSServer;
using namespace std::chrono_literals;

namespace {

const std::string kEmail = "user@example.test";
const std::string kCode = "483920";

std::string summaryLine(const std::string& subject) {
    return "* 1 FETCH (UID 123 FLAGS () INTERNALDATE \"01-Jul-2024 10:00:00 +0000\" ENVELOPE "
           "(\"Mon, 1 Jul 2024 10:00:00 +0000\" \"" +
           subject +
           "\" ((\"Alice\" NIL \"alice\" \"example.com\")) NIL NIL ((NIL NIL \"user\" \"example.test\")) NIL NIL "
           "NIL \"<123@example.com>\") BODYSTRUCTURE (\"TEXT\" \"PLAIN\" (\"CHARSET\" \"UTF-8\") NIL NIL \"7BIT\" 19 "
           "1))\r\n";
}

// One INBOX message, UID 123, whose text holds a code. The n-th summary fetch of the session is
// answered with summaries[n] (the last one for every later fetch).
struct Case {
    const char* name;
    std::vector<std::string> summaries;
};

const std::string kCodeBody = "* 1 FETCH (UID 123 BODY[1] {19}\r\nYour code is " + kCode + ")\r\n";

// Serves one session: login, EXAMINE, then whatever the tool asks, until LOGOUT; `bodyReply` holds
// the untagged lines that answer the body fetch.
void serveMessage(ScriptedPeer& p, const std::vector<std::string>& summaries, const std::string& bodyReply) {
    p.send("* OK ready\r\n");
    std::size_t summaryFetches = 0;
    for (;;) {
        const std::string line = p.readLine();
        const std::string tag = line.substr(0, line.find(' '));
        const std::string command = line.substr(tag.size() + 1);
        std::string reply;
        if (command.rfind("CAPABILITY", 0) == 0) {
            reply = "* CAPABILITY IMAP4rev1\r\n";
        } else if (command.rfind("UID SEARCH", 0) == 0) {
            reply = "* SEARCH 123\r\n";
        } else if (command.rfind("UID FETCH 123 (UID FLAGS", 0) == 0) {
            reply = summaries[std::min(summaryFetches++, summaries.size() - 1)];
        } else if (command == "UID FETCH 123 (BODY.PEEK[1])") {
            reply = bodyReply;
        }
        p.send(reply + tag + " OK done\r\n");
        if (command == "LOGOUT") return;
    }
}

// Runs one tool call in a session of its own against a fresh scripted server.
struct ScriptedCall {
    ToolFixture fixture;
    std::unique_ptr<ScriptedTLSServer> server;
    ToolCallResult result{JSONValue::Object{}};

    ScriptedCall(const std::vector<std::string>& summaries, std::string_view tool, const std::string& arguments,
                 const std::string& bodyReply = kCodeBody) {
        server = std::make_unique<ScriptedTLSServer>(
            [summaries, bodyReply](ScriptedPeer& p) { serveMessage(p, summaries, bodyReply); });
        const int port = server->port();
        fixture.configure(kEmail, "secret", [&](AppConfig& c) {
            c.imapHost = "localhost";
            c.imapPort = port;
        });
        MCPTools tools(fixture.configStore(), fixture.keychain(), EmailRiskDetector::shared(),
                       [](const AppConfig& c, const std::string& password) {
                           return std::make_unique<IMAPClient>(c.imapHost, static_cast<int>(c.imapPort), c.email,
                                                               password, 5s);
                       });
        result = tools.handle(tool, JSONValue::parse(arguments));
        EXPECT_TRUE(server->waitUntilDone());
        EXPECT_EQ(server->failure(), "");
    }
};

}  // namespace

// With blockAuthCodeBodies on (the default), none of the three tools may show the code.
TEST(ReadToolsScripted, TheGateJudgesTheMessageTheBodyBelongsTo) {
    const std::vector<Case> cases = {
        // A later line for the same message must not wipe its subject and sender.
        {"a flag update after the full FETCH line",
         {summaryLine("Your verification code") + "* 1 FETCH (UID 123 FLAGS (\\Seen))\r\n",
          summaryLine("Your verification code")}},
        {"a flag update before the full FETCH line",
         {"* 1 FETCH (UID 123 FLAGS (\\Seen))\r\n" + summaryLine("Your verification code")}},
        // The body is fetched with the summary fetched again: that summary is the one it belongs to.
        {"another subject when the summary is fetched again",
         {summaryLine("Lunch on Friday"), summaryLine("Your verification code")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ScriptedCall call(c.summaries, "get_message_body", R"({"uid": 123})");
            const JSONValue& r = call.result.structured;
            EXPECT_FALSE(call.result.isError) << r.serialized();
            EXPECT_EQ(member(r, "blocked").boolValue(), true) << r.serialized();
            EXPECT_EQ(member(r, "returned").boolValue(), false);
            EXPECT_EQ(r.serialized().find(kCode), std::string::npos) << r.serialized();
        }
        {
            ScriptedCall call(c.summaries, "get_message_summary", R"({"uid": 123})");
            const JSONValue& r = call.result.structured;
            EXPECT_FALSE(call.result.isError) << r.serialized();
            EXPECT_EQ(member(r, "bodyWithheld").boolValue(), true) << r.serialized();
            EXPECT_EQ(member(r, "bodySnippet").serialized(), "null");
            EXPECT_EQ(r.serialized().find(kCode), std::string::npos) << r.serialized();
        }
        {
            ScriptedCall call(c.summaries, "search_inbox", "{}");
            const JSONValue& r = call.result.structured;
            EXPECT_FALSE(call.result.isError) << r.serialized();
            const JSONValue messages = member(r, "messages");
            ASSERT_TRUE(messages.arrayValue() && messages.arrayValue()->size() == 1u) << r.serialized();
            EXPECT_EQ(textOf(messages.arrayValue()->front(), "snippet"), "[withheld: sensitive]") << r.serialized();
            EXPECT_EQ(r.serialized().find(kCode), std::string::npos) << r.serialized();
        }
    }
}

// The flag update keeps the summary whole: subject, sender and date as the full line gave them.
TEST(ReadToolsScripted, AFlagUpdateKeepsTheSummary) {
    ScriptedCall call({summaryLine("Your verification code") + "* 1 FETCH (UID 123 FLAGS (\\Seen))\r\n"},
                      "get_message_summary", R"({"uid": 123, "includeBodySnippet": false})");
    const JSONValue& r = call.result.structured;
    EXPECT_EQ(textOf(r, "subject"), "Your verification code") << r.serialized();
    EXPECT_EQ(textOf(r, "date"), "Mon, 1 Jul 2024 10:00:00 +0000");
    EXPECT_EQ(member(r, "flags").serialized(), R"(["\\Seen"])");
    const JSONValue from = member(r, "from");
    ASSERT_TRUE(from.arrayValue() && from.arrayValue()->size() == 1u) << r.serialized();
    EXPECT_EQ(textOf(from.arrayValue()->front(), "display"), "Alice <alice@example.com>");
}

// The body is UID 123's part 1 alone: another message's line, or another item with a literal,
// that comes first must not stand in for it (here it would show a code under a harmless subject).
TEST(ReadToolsScripted, TheBodyIsTheMessageAndPartAskedFor) {
    const std::string other = "* 2 FETCH (UID 124 BODY[1] {6}\r\n" + kCode + ")\r\n";
    const struct {
        const char* name;
        std::string bodyReply;
        std::string text;  // empty: no readable text
    } cases[] = {
        {"another message's line first", other + "* 1 FETCH (UID 123 BODY[1] {13}\r\nLunch at noon)\r\n",
         "Lunch at noon"},
        {"another item's literal first",
         "* 1 FETCH (UID 123 BODY[HEADER] {6}\r\n" + kCode + " BODY[1] {13}\r\nLunch at noon)\r\n", "Lunch at noon"},
        {"a quoted body, the UID after it", other + "* 1 FETCH (body[1] \"Lunch \\\"at\\\" noon\" UID 123)\r\n",
         "Lunch \"at\" noon"},
        {"a NIL body", other + "* 1 FETCH (UID 123 BODY[1] NIL)\r\n", ""},
        {"no line of its own", other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            ScriptedCall call({summaryLine("Lunch on Friday")}, "get_message_body", R"({"uid": 123})", c.bodyReply);
            const JSONValue& r = call.result.structured;
            EXPECT_FALSE(call.result.isError) << r.serialized();
            EXPECT_EQ(member(r, "returned").boolValue(), !c.text.empty()) << r.serialized();
            if (!c.text.empty()) {
                EXPECT_EQ(textOf(r, "body"), c.text);
            }
            EXPECT_EQ(r.serialized().find(kCode), std::string::npos) << r.serialized();
        }
        {
            ScriptedCall call({summaryLine("Lunch on Friday")}, "get_message_summary", R"({"uid": 123})", c.bodyReply);
            const JSONValue& r = call.result.structured;
            EXPECT_FALSE(call.result.isError) << r.serialized();
            if (c.text.empty()) {
                EXPECT_TRUE(member(r, "bodySnippet").isNull()) << r.serialized();
            } else {
                EXPECT_EQ(textOf(r, "bodySnippet"), c.text) << r.serialized();
            }
            EXPECT_EQ(r.serialized().find(kCode), std::string::npos) << r.serialized();
        }
    }
}
