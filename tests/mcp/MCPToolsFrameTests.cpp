/*
 * Checks the MCPTools frame that every tool runs through: dispatch by name, the argument readers,
 * opening an IMAP session from the stored configuration and the keychain password, mapping
 * failures to results and log lines, and the gate that withholds sensitive bodies. It also covers
 * get_status and list_folders. ToolFixture supplies a fake config store, a fake keychain backend
 * and a fake mailbox whose calls list records each IMAP step in order. FrameProbe makes the
 * protected helpers callable. The log is a shared singleton, so tests clear it before comparing
 * lines.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/ISO8601.hpp"
#include "core/LogBuffer.hpp"
#include "mcp/ToolTestSupport.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using Calls = std::vector<std::string>;

namespace {

// Each entry is flattened to "category: message" so that expectations can be plain string vectors.
std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    for (const LogEntry& e : LogBuffer::shared().snapshot()) lines.push_back(e.category + ": " + e.message);
    return lines;
}

JSONValue args(std::string_view json) {
    return JSONValue::parse(json);
}

// Opens the frame's protected readers and gate to the tests.
struct FrameProbe : MCPTools {
    using MCPTools::flagArg;
    using MCPTools::gatedSnippet;
    using MCPTools::MCPTools;
    using MCPTools::riskSignalsJSON;
    using MCPTools::uidArg;
    using MCPTools::withIMAP;
    // The probe takes a whole MCPTools by value and moves it into its base, so the helpers run
    // with the fixture's configuration, keychain and mailbox.
    explicit FrameProbe(MCPTools tools) : MCPTools(std::move(tools)) {}
};

// Builds a message with only a uid, a subject and one sender; every other field keeps its default.
IMAPMessage message(std::uint32_t uid, std::string subject, std::string fromName = "Alice") {
    IMAPMessage m;
    m.uid = uid;
    m.envelope.subject = std::move(subject);
    m.envelope.from.push_back(IMAPAddress{std::move(fromName), "alice", "example.com"});
    return m;
}

}  // namespace

TEST(MCPToolsFrame, UnknownToolLogsOnlyTheCallLine) {
    ToolFixture f;
    LogBuffer::shared().clear();
    // Only the call line is logged; an unknown name writes no failure line.
    const ToolCallResult r = f.tools().handle("foo", JSONValue::Object{});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.structured, args(R"({"error":"Unknown tool: foo"})"));
    EXPECT_EQ(logLines(), Calls{"tool: tool call: foo"});
    // Names match case-sensitively, and null arguments are accepted.
    EXPECT_EQ(f.tools().handle("GET_STATUS", JSONValue()).structured["error"], JSONValue("Unknown tool: GET_STATUS"));
}

TEST(MCPToolsFrame, UIDArgument) {
    struct Case {
        const char* arguments;
        std::optional<std::uint32_t> uid;
    } cases[] = {
        {R"({"uid":42})", 42},
        {R"({"uid":"42"})", 42},
        {R"({"uid":42.9})", 42},
        {R"({"uid":4294967295})", 4294967295u},
        {R"({"uid":0})", std::nullopt},
        {R"({"uid":-5})", std::nullopt},
        {R"({"uid":1.5e10})", std::nullopt},
        {R"({"uid":4294967296})", std::nullopt},
        {R"({"uid":"abc"})", std::nullopt},
        {R"({"uid":null})", std::nullopt},
        {R"({"uid":true})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([42])", std::nullopt},
        {R"("42")", std::nullopt},
    };
    // uidArg accepts a positive integer up to 4294967295 or a numeric string, and truncates
    // fractions, so 42.9 gives 42. It rejects 0, negatives, anything above that range such as
    // 4294967296 or 1.5e10, non-numeric strings, null, booleans, a missing key, and arguments that
    // are not an object.
    for (const Case& c : cases) EXPECT_EQ(FrameProbe::uidArg(args(c.arguments)), c.uid) << c.arguments;
}

TEST(MCPToolsFrame, FlagArgument) {
    struct Case {
        const char* arguments;
        bool expected;
    } cases[] = {
        {R"({"f":false})", false}, {R"({"f":true})", true},    {R"({"f":0})", false},
        {R"({"f":2})", true},      {R"({"f":"false"})", true}, {R"({"f":null})", true},
        {R"({"f":0.5})", true},    {R"({"f":[]})", true},      {R"({})", true},
        {R"([false])", true},      {R"(null)", true},
    };
    // Only booleans and numbers are read: 0 gives false and any other number, even 0.5, gives
    // true. Strings, null, arrays, a missing key and arguments that are not an object all return
    // the default.
    for (const Case& c : cases) EXPECT_EQ(FrameProbe::flagArg(args(c.arguments), "f", true), c.expected) << c.arguments;
    // The default is returned as given, so false here.
    EXPECT_FALSE(FrameProbe::flagArg(args("{}"), "f", false));
}

TEST(MCPToolsFrame, SessionNeedsAnAddressAndAPassword) {
    // The error's description appears both in the result and at the end of the failure log line.
    const std::string notConfigured = IMAPError::notConfigured().description();
    {
        ToolFixture f;  // no configuration at all
        LogBuffer::shared().clear();
        const ToolCallResult r = f.tools().handle("list_folders", JSONValue::Object{});
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(r.structured, JSONValue(JSONValue::Object{{"error", notConfigured}}));
        // The configuration is checked before any client is made.
        EXPECT_EQ(f.mailbox->clientsMade, 0);
        EXPECT_EQ(logLines(),
                  (Calls{"tool: tool call: list_folders", "tool: tool list_folders failed: " + notConfigured}));
    }
    // A missing password and an empty one are treated alike.
    for (std::optional<std::string> password : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ToolFixture f;
        f.configure("me@example.com", password);
        EXPECT_EQ(f.tools().handle("list_folders", JSONValue::Object{}).structured["error"], JSONValue(notConfigured));
        EXPECT_EQ(f.mailbox->clientsMade, 0);
    }
}

TEST(MCPToolsFrame, KeychainFailureIsReportedWithItsText) {
    ToolFixture f;
    f.configure("me@example.com", "pw");
    // The scripted backend makes the password read fail. The result carries the keychain error's
    // full text, but the log line leaves that text out.
    f.keychainBackend->failure = KeychainStatus::interactionNotAllowed;
    LogBuffer::shared().clear();
    const ToolCallResult r = f.tools().handle("list_folders", JSONValue::Object{});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(
        r.structured["error"],
        JSONValue(
            KeychainError::unexpectedStatus(KeychainStatus::interactionNotAllowed, "scripted failure").description()));
    EXPECT_EQ(logLines(), (Calls{"tool: tool call: list_folders", "tool: tool list_folders keychain error"}));
}

// Each case makes a different step fail. Disconnect is always the last call, even when connect
// itself fails, and the steps after a failure never run.
TEST(MCPToolsFrame, SessionIsClosedOnEveryPath) {
    struct Case {
        const char* failing;
        Calls calls;
    } cases[] = {
        {"", {"connect", "EXAMINE", "LIST", "disconnect"}},
        {"connect", {"connect", "disconnect"}},
        {"select", {"connect", "EXAMINE", "disconnect"}},
        {"list", {"connect", "EXAMINE", "LIST", "disconnect"}},
    };
    for (const Case& c : cases) {
        ToolFixture f;
        f.configure("me@example.com", "secret-pw", [](AppConfig& cfg) {
            cfg.imapHost = "imap.test";
            cfg.imapPort = 1993;
        });
        const std::string failing = c.failing;
        // Failures are keyed by the step name the fake mailbox checks.
        if (!failing.empty()) f.mailbox->failures.emplace(failing, IMAPError::authenticationFailed());
        const ToolCallResult r = f.tools().handle("list_folders", JSONValue::Object{});
        EXPECT_EQ(f.mailbox->calls, c.calls) << failing;
        EXPECT_EQ(r.isError, !failing.empty());
        if (!failing.empty()) {
            EXPECT_EQ(r.structured["error"], JSONValue(IMAPError::authenticationFailed().description()));
        }
        // Whatever the outcome, the client was made from the stored host and port and the keychain
        // password.
        ASSERT_TRUE(f.mailbox->lastConfig);
        EXPECT_EQ(f.mailbox->lastConfig->imapHost, "imap.test");
        EXPECT_EQ(f.mailbox->lastConfig->imapPort, 1993);
        EXPECT_EQ(f.mailbox->lastPassword, "secret-pw");
    }
}

TEST(MCPToolsFrame, OtherFailuresBecomeTheInternalError) {
    ToolFixture f;
    f.configure("me@example.com", "pw");
    FrameProbe probe(f.tools());
    // An exception that is not an IMAP error leaves withIMAP unchanged, but the session is still
    // disconnected first; with false as the first argument the fake records SELECT.
    EXPECT_THROW(probe.withIMAP(false, [](IMAPClient&, const AppConfig&) -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(f.mailbox->calls, (Calls{"connect", "SELECT", "disconnect"}));

    // A factory that cannot make a client is a failure of the tool, not a crash.
    ToolFixture g;
    g.configure("me@example.com", "pw");
    // This factory returns a null client. handle turns that into a generic error naming the tool,
    // and the log line carries no detail.
    MCPTools broken(g.configStore(), g.keychain(), EmailRiskDetector::shared(),
                    [](const AppConfig&, const std::string&) { return std::unique_ptr<IMAPClient>(); });
    LogBuffer::shared().clear();
    const ToolCallResult r = broken.handle("list_folders", JSONValue::Object{});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.structured["error"], JSONValue("Internal error while running list_folders."));
    EXPECT_EQ(logLines(), (Calls{"tool: tool call: list_folders", "tool: tool list_folders error"}));
}

TEST(MCPToolsFrame, SensitiveBodyGate) {
    ToolFixture f;
    f.configure("me@example.com", "pw");
    FrameProbe probe(f.tools());
    // A default SafetySettings blocks auth-code bodies, as the get_status defaults show.
    SafetySettings blocking;
    SafetySettings open;
    open.blockAuthCodeBodies = false;

    probe.withIMAP(true, [&](IMAPClient& client, const AppConfig&) {
        // Subject alone condemns it: the body is never fetched.
        f.mailbox->calls.clear();
        // A subject that matches a signal is enough to withhold, and the calls list stays empty
        // because no body is fetched.
        auto r = probe.gatedSnippet(client, message(1, "Your verification code"), 200, blocking);
        EXPECT_TRUE(r.withheld);
        EXPECT_FALSE(r.text);
        ASSERT_EQ(r.risk.signals.size(), 1u);
        EXPECT_EQ(r.risk.signals[0].location, "subject");
        EXPECT_EQ(f.mailbox->calls, Calls{});

        // With blocking off the body is read and the signals come from the body assessment.
        f.mailbox->add(1, "Your verification code", "Use 123456 as your one-time password.");
        // With blocking off, the body is fetched ("BODY 1") and returned. The risk then holds two
        // signals, the second found in the body.
        r = probe.gatedSnippet(client, message(1, "Your verification code"), 200, open);
        EXPECT_FALSE(r.withheld);
        EXPECT_EQ(r.text, "Use 123456 as your one-time password.");
        ASSERT_EQ(r.risk.signals.size(), 2u);
        EXPECT_EQ(r.risk.signals[1].location, "body");
        EXPECT_EQ(f.mailbox->calls, Calls{"BODY 1"});

        // A harmless header but a condemning body: withheld with the body assessment.
        f.mailbox->add(2, "Hello", "Here is your security code: 99");
        // A harmless subject does not stop the check: the body is fetched and its signal alone
        // withholds the text.
        r = probe.gatedSnippet(client, message(2, "Hello"), 200, blocking);
        EXPECT_TRUE(r.withheld);
        EXPECT_FALSE(r.text);
        EXPECT_EQ(r.risk.signals.at(0).location, "body");

        // No text part; a failing fetch is dropped.
        f.mailbox->add(3, "Hello", std::nullopt);
        // A message with no text part is not withheld and has no text.
        r = probe.gatedSnippet(client, message(3, "Hello"), 200, blocking);
        EXPECT_FALSE(r.withheld);
        EXPECT_FALSE(r.text);
        f.mailbox->add(4, "Hello", "text").bodyFails = true;
        // A body fetch that fails is swallowed: no text, not withheld, and no signals.
        r = probe.gatedSnippet(client, message(4, "Hello"), 200, blocking);
        EXPECT_FALSE(r.withheld);
        EXPECT_FALSE(r.text);
        EXPECT_TRUE(r.risk.signals.empty());

        // The snippet is cut to the given number of characters.
        f.mailbox->add(5, "Hello", std::string(500, 'x'));
        // From 500 characters the first 200 are kept; the test allows at most three more bytes
        // after them.
        r = probe.gatedSnippet(client, message(5, "Hello"), 200, blocking);
        ASSERT_TRUE(r.text);
        EXPECT_LE(r.text->size(), 203u);
        EXPECT_EQ(r.text->substr(0, 200), std::string(200, 'x'));
    });
}

TEST(MCPToolsFrame, RiskSignalsJSON) {
    // An empty list becomes an empty array, and each signal becomes an object with its category,
    // term and location.
    EXPECT_EQ(FrameProbe::riskSignalsJSON({}), JSONValue(JSONValue::Array{}));
    EXPECT_EQ(FrameProbe::riskSignalsJSON({{"otp", "otp", "subject"}, {"two_factor", "2fa", "body"}}),
              args(R"([{"category":"otp","term":"otp","location":"subject"},
                       {"category":"two_factor","term":"2fa","location":"body"}])"));
}

TEST(MCPToolsStatus, DefaultsWithNothingConfigured) {
    ToolFixture f;
    LogBuffer::shared().clear();
    // get_status ignores its arguments, even an array, and reports defaults without making any
    // client.
    const ToolCallResult r = f.tools().handle("get_status", JSONValue::Array{1});
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.structured, args(R"({
        "configured": false, "email": null, "imapHost": "imap.mail.me.com", "imapPort": 993, "mode": "read-only",
        "safety": {"readOnly": true, "allowMove": true, "allowMarkRead": true, "allowTrash": false, "maxFetch": 50,
                   "maxBodyChars": 4000, "maxMessagesPerCall": 20, "blockAuthCodeBodies": true,
                   "allowCopyMoveFallback": false},
        "availableTools": ["get_status", "list_folders", "search_inbox", "get_message_summary", "get_message_body",
                           "propose_inbox_cleanup", "move_message", "mark_as_read", "trash_message"]})"));
    EXPECT_EQ(logLines(), Calls{"tool: tool call: get_status"});
    EXPECT_EQ(f.mailbox->clientsMade, 0);
}

TEST(MCPToolsStatus, ReflectsTheStoredConfiguration) {
    ToolFixture f;
    const auto date = *parseISO8601("2026-01-31T09:15:00Z");
    f.configure("me@example.com", "pw", [&](AppConfig& c) {
        c.imapHost = "imap.example.com";
        c.imapPort = 1993;
        c.safety.readOnly = false;
        // The mode string follows safety.readOnly: false gives write-enabled.
        c.safety.maxFetch = 500;  // stored, not clamped
        c.lastConnectionTestDate = date;
    });
    ToolCallResult r = f.tools().handle("get_status", JSONValue::Object{});
    EXPECT_EQ(r.structured["configured"], JSONValue(true));
    EXPECT_EQ(r.structured["email"], JSONValue("me@example.com"));
    EXPECT_EQ(r.structured["imapHost"], JSONValue("imap.example.com"));
    EXPECT_EQ(r.structured["imapPort"], JSONValue(1993));
    EXPECT_EQ(r.structured["mode"], JSONValue("write-enabled"));
    EXPECT_EQ((*r.structured["safety"])["readOnly"], JSONValue(false));
    EXPECT_EQ((*r.structured["safety"])["maxFetch"], JSONValue(500));
    // The last test date is written in ISO 8601, and success defaults to false.
    EXPECT_EQ(r.structured["lastConnectionTest"], args(R"({"date":"2026-01-31T09:15:00Z","success":false})"));

    // The configuration is read on every call.
    f.configure("me@example.com", std::nullopt, [&](AppConfig& c) {
        c.lastConnectionTestDate = date;
        c.lastConnectionTestSuccess = true;
    });
    r = f.tools().handle("get_status", JSONValue::Object{});
    EXPECT_EQ((*r.structured["lastConnectionTest"])["success"], JSONValue(true));
    EXPECT_EQ(r.structured["mode"], JSONValue("read-only"));

    // A password that cannot be read, or an empty one, is "not configured" and not an error.
    f.keychainBackend->failure = KeychainStatus::interactionNotAllowed;
    r = f.tools().handle("get_status", JSONValue::Object{});
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.structured["configured"], JSONValue(false));
    EXPECT_EQ(r.structured["email"], JSONValue("me@example.com"));
    f.keychainBackend->failure.reset();
    // An empty stored password also counts as not configured.
    f.keychainBackend->items["me@example.com"] = "";
    EXPECT_EQ(f.tools().handle("get_status", JSONValue::Object{}).structured["configured"], JSONValue(false));
}

TEST(MCPToolsStatus, ListFolders) {
    ToolFixture f;
    f.configure("me@example.com", "pw");
    f.mailbox->folders = {
        {"INBOX", "INBOX", "/", std::nullopt, true},
        {"Trash", "Trash", "/", "\\Trash", true},
        {"Old", "Archive/Old", "/", std::nullopt, false},
    };
    const JSONValue withSpecialUse = args(R"({"count":3,"folders":[
        {"name":"INBOX","path":"INBOX","delimiter":"/","selectable":true,"specialUse":null},
        {"name":"Trash","path":"Trash","delimiter":"/","selectable":true,"specialUse":"\\Trash"},
        {"name":"Old","path":"Archive/Old","delimiter":"/","selectable":false,"specialUse":null}]})");
    // Any value other than false or 0, and arguments that are not an object, keep specialUse;
    // folders without one get null.
    for (const char* a : {R"({})", R"({"includeSpecialUse":true})", R"({"includeSpecialUse":"no"})", R"([])", "null"}) {
        const ToolCallResult r = f.tools().handle("list_folders", args(a));
        EXPECT_FALSE(r.isError) << a;
        EXPECT_EQ(r.structured, withSpecialUse) << a;
    }
    // false or 0 removes the specialUse key from every folder.
    for (const char* a : {R"({"includeSpecialUse":false})", R"({"includeSpecialUse":0})"}) {
        const ToolCallResult r = f.tools().handle("list_folders", args(a));
        EXPECT_EQ(r.structured, args(R"({"count":3,"folders":[
            {"name":"INBOX","path":"INBOX","delimiter":"/","selectable":true},
            {"name":"Trash","path":"Trash","delimiter":"/","selectable":true},
            {"name":"Old","path":"Archive/Old","delimiter":"/","selectable":false}]})"))
            << a;
    }
    f.mailbox->calls.clear();
    f.tools().handle("list_folders", JSONValue::Object{});
    // One list_folders call is one read-only session: connect, EXAMINE, LIST, disconnect.
    EXPECT_EQ(f.mailbox->calls, (Calls{"connect", "EXAMINE", "LIST", "disconnect"}));
}
