// search_inbox, get_message_summary, get_message_body and propose_inbox_cleanup over a scripted
// mailbox: argument readings, limits, result shapes and the sensitive-body gate.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "mcp/ToolTestSupport.hpp"

using namespace mossgate;
using namespace mossgate::testing;
using namespace std::chrono;

namespace {

// Stands in for a snippet whenever the gate withholds it; the tests compare against it rather than
// look for the code's absence alone.
const std::string kWithheld = "[withheld: sensitive]";

// Gives the instant at 00:00 UTC of a civil date, the form every expected since/before bound
// takes; utcMidnight(2024, 5, 1) is 2024-05-01T00:00:00Z.
sys_seconds utcMidnight(int y, unsigned m, unsigned d) {
    return sys_days(year(y) / month(m) / day(d));
}

// Starts from a default IMAPSearchCriteria, applies the lambda and returns the result, so a table
// row names only the fields it expects to differ from the empty criteria that {} stands for.
template <typename F>
IMAPSearchCriteria criteria(F&& change) {
    IMAPSearchCriteria c;
    change(c);
    return c;
}

}  // namespace

// Each row is raw arguments, the limit that must reach the mailbox and be echoed back, and the
// expected criteria. Non-object arguments read as empty. With the default settings the limit is
// held to 1..20 (500 gives 20, 0 and -3 give 1); "15" reads as 15, 7.9 drops to 7, and true is
// ignored. Wrongly typed text fields are dropped. unreadOnly takes true or 1 but not "true". A
// since with an offset moves to UTC first: 09:00+09:00 on May 1 is 00:00Z that day.
TEST(SearchInbox, ArgumentReadingsAndLimits) {
    struct Case {
        std::string args;
        int limit;
        IMAPSearchCriteria criteria;
    } cases[] = {
        {"{}", 20, {}},
        {"[1, 2]", 20, {}},
        {"null", 20, {}},
        {R"({"limit": 500})", 20, {}},
        {R"({"limit": 5})", 5, {}},
        {R"({"limit": 0})", 1, {}},
        {R"({"limit": -3})", 1, {}},
        {R"({"limit": "15"})", 15, {}},
        {R"({"limit": 7.9})", 7, {}},
        {R"({"limit": true})", 20, {}},
        {R"({"query": 5, "from": false, "subject": ["x"]})", 20, {}},
        {R"({"query": "", "from": "bob@example.com", "subject": "Hello"})", 20, criteria([](auto& c) {
             // The empty query is expected to be carried into freeText as given, beside the two
             // header filters.
             c.freeText = "";
             c.from = "bob@example.com";
             c.subject = "Hello";
         })},
        {R"({"unreadOnly": true})", 20, criteria([](auto& c) { c.unreadOnly = true; })},
        {R"({"unreadOnly": 1})", 20, criteria([](auto& c) { c.unreadOnly = true; })},
        {R"({"unreadOnly": "true"})", 20, {}},
        {R"({"since": "2024-05-01"})", 20, criteria([](auto& c) { c.since = utcMidnight(2024, 5, 1); })},
        {R"({"since": "2024-05-01T09:00:00+09:00"})", 20, criteria([](auto& c) { c.since = utcMidnight(2024, 5, 1); })},
        {R"({"since": "2024-05-01T00:00:00Z", "before": "2024-06-30"})", 20, criteria([](auto& c) {
             c.since = utcMidnight(2024, 5, 1);
             c.before = utcMidnight(2024, 6, 30);
         })},
        {R"({"since": "yesterday", "before": ""})", 20, {}},
        {R"({"since": "2024-02-30"})", 20, {}},
        {R"({"since": "2024-05-01T09:00:00"})", 20, {}},
        {R"({"since": "2024-05-01 "})", 20, {}},
        {R"({"before": 20240501})", 20, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // A fresh harness per row, so lastLimit and lastCriteria come from this call alone.
        ToolHarness h;
        auto r = h.call("search_inbox", c.args);
        EXPECT_FALSE(r.isError) << r.structured.serialized();
        EXPECT_EQ(h.box.lastLimit, c.limit);
        EXPECT_EQ(member(r.structured, "limit"), JSONValue(c.limit));
        // ASSERT rather than EXPECT, so the dereference below never runs when the mailbox saw no
        // search.
        ASSERT_TRUE(h.box.lastCriteria);
        EXPECT_EQ(*h.box.lastCriteria, c.criteria);
    }
}

// Far-off days used to go through a nanosecond clock and wrap round: 9999-12-31 was sent as
// 29-Mar-1816 and 1012-08-01 as 8-Sep-2181. Every bound is sent as a day IMAP can name.
TEST(SearchInbox, FarOffDaysAreSearchedAsThoseVeryDays) {
    // Both bounds are compared as UTC days, not instants, so a bound is checked for the day it
    // names whatever time of day it carries.
    struct Case {
        std::string args;
        std::string since, before;  // the UTC day searched; empty for no bound
    } cases[] = {
        {R"({"since": "1012-08-01", "before": "9999-12-31"})", "1012-08-01", "9999-12-31"},
        {R"({"since": "0001-01-01", "before": "2262-04-12"})", "0001-01-01", "2262-04-12"},
        {R"({"since": "1677-09-21T00:00:00Z", "before": "9999-12-31T22:59:59-01:00"})", "1677-09-21", "9999-12-31"},
        {R"({"since": "0000-01-01"})", "0000-01-01", ""},
        // No real day: no bound, as for any other text.
        {R"({"since": "9999-02-29", "before": "1012-13-01"})", "", ""},
        // A UTC day that a four-digit year cannot name: the nearest one that it can. Dropped, the
        // bound would match every message.
        {R"({"since": "9999-12-31T23:00:00-05:00", "before": "0000-01-01T00:30:00+01:00"})", "9999-12-31",
         "0000-01-01"},
        {R"({"since": "0000-01-01T00:00:00+00:01", "before": "9999-12-31T23:00:00-01:00"})", "0000-01-01",
         "9999-12-31"},
    };
    // Returns "" for an absent bound. floor (not a truncating cast) puts instants before 1970 on
    // their own day, and %04d prints year 0 as "0000".
    const auto dayOf = [](const auto& instant) -> std::string {
        if (!instant) return "";
        const year_month_day ymd{floor<days>(*instant)};
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        return text;
    };
    // The offsets decide the day: 9999-12-31T23:00-05:00 is 10000-01-01T04:00Z and
    // 0000-01-01T00:30+01:00 is 23:30Z the day before year 0, so both are expected clamped to the
    // nearest nameable day. 1677-09-21 and 2262-04-12 lie at the edges of what a signed 64-bit
    // nanosecond count spans.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ToolHarness h;
        auto r = h.call("search_inbox", c.args);
        EXPECT_FALSE(r.isError) << r.structured.serialized();
        ASSERT_TRUE(h.box.lastCriteria);
        EXPECT_EQ(dayOf(h.box.lastCriteria->since), c.since);
        EXPECT_EQ(dayOf(h.box.lastCriteria->before), c.before);
    }
}

// Every row fits this rule: the limit is the smallest of the request (20 when absent), maxFetch,
// maxMessagesPerCall and 100, raised to 1. So 500/500 with a request of 500 gives 100, and a
// maxFetch of 0 gives 1.
TEST(SearchInbox, LimitFollowsTheSettings) {
    struct Case {
        std::int64_t maxFetch, perCall;
        std::string args;
        int limit;
    } cases[] = {{50, 20, "{}", 20},
                 {50, 5, "{}", 5},
                 {3, 20, "{}", 3},
                 {200, 50, R"({"limit": 500})", 50},
                 {500, 500, R"({"limit": 500})", 100},
                 {0, 20, "{}", 1}};
    for (const auto& c : cases) {
        ToolHarness h;
        h.configure([&](SafetySettings& s) {
            s.maxFetch = c.maxFetch;
            s.maxMessagesPerCall = c.perCall;
        });
        h.call("search_inbox", c.args);
        // No SCOPED_TRACE here, so the message carries the settings pair and the arguments.
        EXPECT_EQ(h.box.lastLimit, c.limit) << c.maxFetch << "/" << c.perCall << " " << c.args;
    }
}

// Four messages cover the ordinary case, a subject that condemns, a failing body fetch and a
// message with no subject, sender, date or text part.
TEST(SearchInbox, HeaderObjectsAndTheGate) {
    ToolHarness h;
    h.box.add(1, "Lunch?", "Shall we meet at noon?\n\nBob");
    h.box.add(2, "Your verification code", "Use 123456.");  // condemned by its subject
    // A body fetch that fails leaves that message a null snippet and no signals, yet the search
    // still succeeds.
    h.box.add(3, "Report", "never read").bodyFails = true;
    // Passing nullopt for subject and body and an empty sender list, then clearing the envelope
    // date, makes every header field fall back or read null.
    auto& noSender = h.box.add(4, std::nullopt, std::nullopt, {});
    noSender.message.envelope.date.reset();
    noSender.message.flags = {"\\Seen"};
    noSender.message.bodyInfo.hasAttachments = true;

    auto r = h.call("search_inbox");
    ASSERT_FALSE(r.isError);
    // The failed body counts too: a refused body fetch drops only its snippet.
    EXPECT_EQ(member(r.structured, "count"), JSONValue(4));
    const auto& list = *member(r.structured, "messages").arrayValue();
    ASSERT_EQ(list.size(), 4u);

    // Highest UID first, in the order the fetch returned them.
    const JSONValue& none = list[0];
    EXPECT_EQ(member(none, "uid"), JSONValue(4));
    EXPECT_TRUE(member(none, "subject").isNull());
    EXPECT_TRUE(member(none, "from").isNull());
    EXPECT_EQ(textOf(none, "date"), "01-Jul-2024 10:00:00 +0000");  // internal date as fallback
    EXPECT_EQ(member(none, "flags"), JSONValue::strings({"\\Seen"}));
    EXPECT_EQ(member(none, "unread"), JSONValue(false));
    EXPECT_EQ(member(none, "hasAttachments"), JSONValue(true));
    EXPECT_TRUE(member(none, "snippet").isNull());  // no text part

    const JSONValue& failed = list[1];
    EXPECT_TRUE(member(failed, "snippet").isNull());
    EXPECT_EQ(member(failed, "detectedRiskSignals"), JSONValue(JSONValue::Array{}));

    const JSONValue& code = list[2];
    EXPECT_EQ(textOf(code, "snippet"), kWithheld);
    EXPECT_EQ(
        member(code, "detectedRiskSignals"),
        JSONValue::parse(R"([{"category":"verification_code","term":"verification code","location":"subject"}])"));
    // The subject alone condemns UID 2, so its body is never fetched.
    EXPECT_FALSE(h.box.called("BODY 2"));

    const JSONValue& plain = list[3];
    EXPECT_EQ(textOf(plain, "messageId"), "<1@example.com>");
    EXPECT_EQ(textOf(plain, "from"), "Alice <alice@example.com>");
    EXPECT_EQ(textOf(plain, "date"), "Mon, 1 Jul 2024 10:00:00 +0000");
    EXPECT_EQ(member(plain, "unread"), JSONValue(true));
    // White space runs collapse to single spaces: "noon?\n\nBob" becomes "noon? Bob".
    EXPECT_EQ(textOf(plain, "snippet"), "Shall we meet at noon? Bob");
    // The session ends with a disconnect, and the second call is EXAMINE, IMAP's read-only way to
    // open INBOX.
    EXPECT_EQ(h.box.calls.back(), "disconnect");
    EXPECT_EQ(h.box.calls[1], "EXAMINE");
}

// The gate must scan the text it shows. Scanning the raw text missed a code that flattened markup
// pushed beyond the scanned window, and a keyword split by a line break, while the snippet, cut
// from the collapsed text, showed both.
TEST(SensitiveBodyGate, ScansTheCollapsedTextTheSnippetIsCutFrom) {
    // 1500 spaces push the keyword past a window over the raw text, yet collapse to nothing in the
    // snippet; the second body splits "verification code" with a newline that collapsing turns
    // into a space.
    const std::string lateCode = std::string(1500, ' ') + "Your verification code is 904417";
    const std::string splitKeyword = "Thanks for joining. Your verification\ncode is 330271.";
    // Each body goes through all three tools with a fresh harness, since each tool runs the gate
    // itself.
    for (const std::string& body : {lateCode, splitKeyword}) {
        ToolHarness h;
        h.box.add(1, "Account update", body);
        auto search = h.call("search_inbox");
        const JSONValue item = (*member(search.structured, "messages").arrayValue())[0];
        EXPECT_EQ(textOf(item, "snippet"), kWithheld);
        // The subject "Account update" has no term, so the signal must come from the body.
        EXPECT_EQ(textOf((*member(item, "detectedRiskSignals").arrayValue())[0], "location"), "body");

        auto summary = h.call("get_message_summary", R"({"uid": 1})");
        EXPECT_EQ(member(summary.structured, "bodyWithheld"), JSONValue(true));
        EXPECT_TRUE(member(summary.structured, "bodySnippet").isNull());

        auto cleanup = h.call("propose_inbox_cleanup");
        EXPECT_EQ(textOf((*member(cleanup.structured, "items").arrayValue())[0], "snippet"), kWithheld);
    }
    // A code beyond the whole shown span stays unscanned and unshown.
    ToolHarness h;
    // The keyword starts after 1201 collapsed characters, beyond anything the snippet shows, so it
    // is neither scanned nor shown and the snippet stays.
    h.box.add(1, "Account update", std::string(300, 'x') + " " + std::string(900, 'y') + " verification code 1");
    auto search = h.call("search_inbox");
    const JSONValue item = (*member(search.structured, "messages").arrayValue())[0];
    EXPECT_NE(textOf(item, "snippet"), kWithheld);
    EXPECT_EQ(textOf(item, "snippet").find("verification"), std::string::npos);
}

// A window that ended inside a keyword was scanned only up to its edge, so a 1000-character summary
// and a body showed the code just before the keyword.
TEST(SensitiveBodyGate, AKeywordCutByTheShownWindowStillWithholds) {
    // window is the length the call shows: 1000 for the summary snippet and for maxChars 1000, and
    // 4000 for the body tool's default here.
    struct Case {
        const char* tool;
        const char* args;
        std::size_t window;
    } cases[] = {
        {"get_message_summary", R"({"uid": 1})", 1000},
        {"get_message_body", R"({"uid": 1, "maxChars": 1000})", 1000},
        {"get_message_body", R"({"uid": 1})", 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        ToolHarness h;
        // "verification code" starts 9 characters before the edge of the window.
        h.box.add(1, "Account update", std::string(c.window - 25, 'a') + " 904417 is your verification code");
        auto r = h.call(c.tool, c.args);
        ASSERT_FALSE(r.isError);
        EXPECT_EQ(r.structured.serialized().find("904417"), std::string::npos) << "the code was shown";
        // The summary reports bodyWithheld and the body tool reports blocked; either one counts.
        const bool withheld = member(r.structured, "bodyWithheld") == JSONValue(true) ||
                              member(r.structured, "blocked") == JSONValue(true);
        EXPECT_TRUE(withheld);
    }
}

// With the gate off the snippet is shown and the body fetched, but the subject's signal is still
// reported.
TEST(SensitiveBodyGate, SwitchedOff) {
    ToolHarness h;
    h.configure([](SafetySettings& s) { s.blockAuthCodeBodies = false; });
    h.box.add(1, "Your OTP: 512378", "Enter it within five minutes.");
    auto r = h.call("search_inbox");
    const JSONValue item = (*member(r.structured, "messages").arrayValue())[0];
    EXPECT_EQ(textOf(item, "snippet"), "Enter it within five minutes.");
    EXPECT_EQ(member(item, "detectedRiskSignals"),
              JSONValue::parse(R"([{"category":"otp","term":"otp","location":"subject"}])"));
    EXPECT_TRUE(h.box.called("BODY 1"));
}

// A search or a cleanup proposal whose connection broke part-way answered success, with a null
// snippet for every message after the break. It fails as the other tools do, so the AI can try
// again; a body fetch the server refuses keeps its null snippet (HeaderObjectsAndTheGate).
TEST(SensitiveBodyGate, ABrokenSessionFailsTheCall) {
    // Every tool meets each error that breaks the session rather than a refused fetch.
    for (const char* tool : {"search_inbox", "propose_inbox_cleanup", "get_message_summary"}) {
        for (const IMAPError& error : {IMAPError::timeout(), IMAPError::connectionClosed()}) {
            SCOPED_TRACE(std::string(tool) + ": " + error.description());
            ToolHarness h;
            h.box.add(1, "First", "one");
            // Only UID 2's body fetch breaks; UIDs 1 and 3 would answer.
            h.box.add(2, "Second", "two").bodyError = error;
            h.box.add(3, "Third", "three");
            // The summary tool needs a uid, and 2 is the one that breaks.
            auto r = h.call(tool, std::string(tool) == "get_message_summary" ? R"({"uid": 2})" : "{}");
            EXPECT_TRUE(r.isError);
            // The result is the error object alone, with no partial list of messages.
            EXPECT_EQ(r.structured, JSONValue(JSONValue::Object{{"error", error.description()}}));
            // toolLog is read through the class, not the harness, and its last line names the tool
            // and the error.
            EXPECT_EQ(ToolHarness::toolLog().back(), "tool " + std::string(tool) + " failed: " + error.description());
            // Search goes highest UID first (3, 2, 1), so the break at 2 must stop the call before
            // UID 1's body is asked for.
            EXPECT_FALSE(h.box.called("BODY 1"));
            // The disconnect still comes last when the call fails.
            EXPECT_EQ(h.box.calls.back(), "disconnect");
        }
    }
}

TEST(GetMessageSummary, Shapes) {
    ToolHarness h;
    auto& m = h.box.add(7, "Project plan", std::string(1200, 'a'));
    // Each address is a (name, mailbox, host) triple; email is mailbox@host and display is "Name
    // <email>".
    m.message.envelope.from = {{std::string("Bob"), std::string("bob"), std::string("example.com")}};
    // With no name, display is the bare email; with no mailbox or host, email is null and display
    // is the name.
    m.message.envelope.to = {{std::nullopt, std::string("me"), std::string("example.com")},
                             {std::string("Undisclosed"), std::nullopt, std::nullopt}};
    h.box.add(8, "Password reset", "Click the link.");

    // A uid given as a decimal string is accepted.
    auto r = h.call("get_message_summary", R"({"uid": "7"})");
    ASSERT_FALSE(r.isError);
    EXPECT_EQ(member(r.structured, "from"),
              JSONValue::parse(R"([{"name":"Bob","email":"bob@example.com","display":"Bob <bob@example.com>"}])"));
    EXPECT_EQ(member(r.structured, "to"),
              JSONValue::parse(R"([{"name":null,"email":"me@example.com","display":"me@example.com"},
                                   {"name":"Undisclosed","email":null,"display":"Undisclosed"}])"));
    EXPECT_EQ(member(r.structured, "cc"), JSONValue(JSONValue::Array{}));
    // 1200 characters are cut to 1000 with a trailing ellipsis.
    EXPECT_EQ(textOf(r.structured, "bodySnippet"), std::string(1000, 'a') + "\u2026");
    EXPECT_EQ(member(r.structured, "bodyWithheld"), JSONValue(false));
    EXPECT_TRUE(member(r.structured, "withheldReason").isNull());
    // The summary is expected not to yield messageId or unread, which search items carry.
    EXPECT_FALSE(r.structured["messageId"]);
    EXPECT_FALSE(r.structured["unread"]);

    // The "password reset" subject condemns UID 8, so the snippet is null and the fixed reason is
    // given.
    auto withheld = h.call("get_message_summary", R"({"uid": 8})");
    EXPECT_EQ(member(withheld.structured, "bodyWithheld"), JSONValue(true));
    EXPECT_TRUE(member(withheld.structured, "bodySnippet").isNull());
    EXPECT_EQ(textOf(withheld.structured, "withheldReason"),
              "Sensitive security content (OTP/2FA/verification/reset). Snippet withheld.");

    // Cleared so called("BODY") below sees only the next call.
    h.box.calls.clear();
    // With no snippet asked for, no body is fetched and nothing is withheld, but the subject's
    // signal is still listed.
    auto noSnippet = h.call("get_message_summary", R"({"uid": 8, "includeBodySnippet": false})");
    EXPECT_FALSE(h.box.called("BODY"));
    EXPECT_EQ(member(noSnippet.structured, "bodyWithheld"), JSONValue(false));
    EXPECT_TRUE(member(noSnippet.structured, "bodySnippet").isNull());
    EXPECT_TRUE(member(noSnippet.structured, "withheldReason").isNull());
    EXPECT_EQ(member(noSnippet.structured, "detectedRiskSignals"),
              JSONValue::parse(R"([{"category":"password_reset","term":"password reset","location":"subject"}])"));

    auto missing = h.call("get_message_summary", R"({"uid": 99})");
    EXPECT_TRUE(missing.isError);
    EXPECT_EQ(textOf(missing.structured, "error"), "No message with UID 99 in INBOX.");

    // In the summary a refused body fetch is not an error; it only leaves the snippet null.
    h.box.add(9, "Notes", "x").bodyFails = true;
    auto failed = h.call("get_message_summary", R"({"uid": 9})");
    EXPECT_FALSE(failed.isError);
    EXPECT_TRUE(member(failed.structured, "bodySnippet").isNull());
    EXPECT_EQ(member(failed.structured, "bodyWithheld"), JSONValue(false));
}

// Covers a missing uid, 0, negatives, a fraction, 2^32 (one past the largest 32-bit UID), text
// that is not a number and non-object arguments; clientsMade 0 shows rejection before any
// connection.
TEST(ReadTools, InvalidUIDTouchesNothing) {
    for (const char* args : {"{}", R"({"uid": 0})", R"({"uid": -5})", R"({"uid": 1.5e10})", R"({"uid": 4294967296})",
                             R"({"uid": "abc"})", "[]", "null"}) {
        for (const char* tool : {"get_message_summary", "get_message_body"}) {
            ToolHarness h;
            auto r = h.call(tool, args);
            EXPECT_TRUE(r.isError);
            EXPECT_EQ(textOf(r.structured, "error"), "Missing or invalid 'uid'.") << tool << " " << args;
            EXPECT_EQ(h.box.clientsMade, 0);
        }
    }
}

// charCount counts the returned text with its ellipsis: 51 a's at maxChars 50 give 50 a's plus the
// ellipsis, 51. maxChars below 1 becomes 1, a non-number falls back to maxBodyChars, and the table
// caps it at maxBodyChars and at 10000. The text is trimmed first, so white space alone returns
// "".
TEST(GetMessageBody, LimitsAndCuts) {
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    const std::string eAcute = "e\xCC\x81";
    struct Case {
        std::string body, args;
        std::int64_t maxBodyChars;
        std::string expected;
        bool truncated;
        std::int64_t charCount, maxChars;
    } cases[] = {
        {std::string(51, 'a'), R"({"maxChars": 50})", 4000, std::string(50, 'a') + "\u2026", true, 51, 50},
        {std::string(50, 'a'), R"({"maxChars": 50})", 4000, std::string(50, 'a'), false, 50, 50},
        {"  \n\tabc \n", R"({"maxChars": 0})", 4000, "a\u2026", true, 2, 1},
        {"abc", R"({"maxChars": -10})", 4000, "a\u2026", true, 2, 1},
        {"abc", R"({"maxChars": 50000})", 4000, "abc", false, 3, 4000},
        {"abc", R"({"maxChars": "x"})", 4000, "abc", false, 3, 4000},
        {"abc", "{}", 20000, "abc", false, 3, 10000},
        {" \n \r\n ", "{}", 4000, "", false, 0, 4000},
        {thumbs + eAcute + thumbs, R"({"maxChars": 2})", 4000, thumbs + eAcute + "\u2026", true, 3, 2},
    };
    // In the last row the returned thumbs + eAcute + ellipsis has charCount 3, so each multi-byte
    // piece counts as one character and is never split by the cut.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " on " + c.body);
        ToolHarness h;
        h.configure([&](SafetySettings& s) { s.maxBodyChars = c.maxBodyChars; });
        h.box.add(3, "Hello", c.body);
        std::string args = c.args;
        // Splices the uid in after "{": "{}" becomes {"uid": 3}, and {"maxChars": 50} becomes
        // {"uid": 3, "maxChars": 50}, hence the trailing comma only when other members follow.
        args.insert(1, args.size() > 2 ? R"("uid": 3, )" : R"("uid": 3)");
        auto r = h.call("get_message_body", args);
        ASSERT_FALSE(r.isError) << r.structured.serialized();
        // The whole object is compared, so any extra or missing key fails the row.
        EXPECT_EQ(r.structured, JSONValue(JSONValue::Object{{"uid", 3},
                                                            {"returned", true},
                                                            {"blocked", false},
                                                            {"truncated", c.truncated},
                                                            {"charCount", c.charCount},
                                                            {"maxChars", c.maxChars},
                                                            {"body", c.expected},
                                                            {"detectedRiskSignals", JSONValue::Array{}}}));
    }
}

TEST(GetMessageBody, WithheldAndUnreadable) {
    ToolHarness h;
    h.box.add(1, "Your sign-in code", "Use 4242.");
    h.box.add(2, "Hello", "Your security code is 615087.");
    h.box.add(3, "Files", std::nullopt);
    h.box.add(4, "Report", "x").bodyFails = true;
    h.box.add(5, "Hello", std::string(900, 'x') + " one-time password 1");

    // A subject that condemns yields this exact answer, with no body fetch.
    auto header = h.call("get_message_body", R"({"uid": 1})");
    EXPECT_FALSE(header.isError);
    EXPECT_EQ(header.structured, JSONValue::parse(R"({"uid":1,"returned":false,"blocked":true,
                  "reason":"Body withheld: looks like a sensitive security message (login_code). OTP / verification-code / password-reset / security-alert content is never returned by this bridge.",
                  "detectedRiskSignals":[{"category":"login_code","term":"sign-in code","location":"subject"}]})"));
    EXPECT_FALSE(h.box.called("BODY 1"));

    // Here the subject is harmless and the body text condemns, so the signal's location is "body".
    auto body = h.call("get_message_body", R"({"uid": 2})");
    EXPECT_EQ(member(body.structured, "blocked"), JSONValue(true));
    EXPECT_EQ(textOf((*member(body.structured, "detectedRiskSignals").arrayValue())[0], "location"), "body");

    // No text part is not an error: returned and blocked are both false, with a reason.
    auto none = h.call("get_message_body", R"({"uid": 3})");
    EXPECT_FALSE(none.isError);
    EXPECT_EQ(none.structured, JSONValue::parse(R"({"uid":3,"returned":false,"blocked":false,
        "reason":"This message has no readable text body (it may be attachments-only).","detectedRiskSignals":[]})"));

    // Unlike the summary, the body tool turns a refused body fetch into an error.
    auto failed = h.call("get_message_body", R"({"uid": 4})");
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(textOf(failed.structured, "error"), "IMAP UID failed: fetch failed");

    // A code beyond the scanned window (800 characters here) does not withhold the body.
    auto late = h.call("get_message_body", R"({"uid": 5, "maxChars": 100})");
    EXPECT_EQ(member(late.structured, "returned"), JSONValue(true));
    // At maxChars 1000 the keyword at character 902 falls inside the scanned text, so the same
    // body is blocked.
    auto wide = h.call("get_message_body", R"({"uid": 5, "maxChars": 1000})");
    EXPECT_EQ(member(wide.structured, "blocked"), JSONValue(true));

    auto missing = h.call("get_message_body", R"({"uid": 6})");
    EXPECT_EQ(textOf(missing.structured, "error"), "No message with UID 6 in INBOX.");

    // The settings change applies to the next call on the same harness; with the gate off the body
    // tool lists no signals.
    h.configure([](SafetySettings& s) { s.blockAuthCodeBodies = false; });
    auto open = h.call("get_message_body", R"({"uid": 1})");
    EXPECT_EQ(textOf(open.structured, "body"), "Use 4242.");
    EXPECT_EQ(member(open.structured, "detectedRiskSignals"), JSONValue(JSONValue::Array{}));
}

// The body tool used to scan the untrimmed text but return the trimmed one, so leading white space
// pushed the returned text past the scanned window.
TEST(GetMessageBody, ScansTheTrimmedTextItReturns) {
    // 1000 newlines trim away, so the code opens the returned text; the second body splits the
    // keyword with \r\n.
    ToolHarness h;
    h.box.add(1, "Delivery details", std::string(1000, '\n') + "Your sign-in code is 271828.");
    h.box.add(2, "Welcome", "Your verification\r\ncode is 330271.");
    for (const char* args : {R"({"uid": 1, "maxChars": 100})", R"({"uid": 2})"}) {
        auto r = h.call("get_message_body", args);
        EXPECT_EQ(member(r.structured, "blocked"), JSONValue(true)) << args << r.structured.serialized();
        // A blocked answer carries no body key.
        EXPECT_FALSE(r.structured["body"]);
    }
}

// Non-array categories fall back to the defaults; an array keeps only its strings, and an empty
// array stays empty.
TEST(ProposeInboxCleanup, CategoriesAndItems) {
    const JSONValue defaults = JSONValue::strings(
        {"action_needed", "receipt", "newsletter", "notification", "personal", "work", "archive_candidate", "unsure"});
    struct Case {
        std::string args;
        JSONValue categories;
    } cases[] = {
        {"{}", defaults},
        {"null", defaults},
        {R"({"categories": "receipt"})", defaults},
        {R"({"categories": [1, "work", null]})", JSONValue::strings({"work"})},
        {R"({"categories": []})", JSONValue::strings({})},
    };
    for (const auto& c : cases) {
        ToolHarness h;
        h.box.add(1, "Your invoice", "Thanks for your order.");
        auto r = h.call("propose_inbox_cleanup", c.args);
        ASSERT_FALSE(r.isError);
        EXPECT_EQ(member(r.structured, "categories"), c.categories) << c.args;
    }

    ToolHarness h;
    h.box.add(1, "Your invoice", "Thanks for your order.");
    // The sender given here is what leads the heuristic to suggest newsletter for UID 2.
    h.box.add(2, "Weekly digest", "News of the week.",
              {{std::string("Acme"), std::string("news"), std::string("acme.example")}});
    h.box.add(3, "Your verification code", "123456");
    // Limit 2 of three messages takes UIDs 3 and 2, highest first.
    auto r = h.call("propose_inbox_cleanup", R"({"categories": ["receipt"], "limit": 2})");
    EXPECT_EQ(h.box.lastLimit, 2);
    // Cleanup searches with empty criteria.
    EXPECT_EQ(*h.box.lastCriteria, IMAPSearchCriteria{});
    EXPECT_EQ(member(r.structured, "count"), JSONValue(2));
    EXPECT_EQ(textOf(r.structured, "note"),
              "Heuristic hints only \u2014 the bridge does not classify with an LLM. Use these as input and decide "
              "categories/moves yourself.");
    const auto& items = *member(r.structured, "items").arrayValue();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0],
              JSONValue::parse(R"({"uid":3,"subject":"Your verification code","from":"Alice <alice@example.com>",
        "date":"Mon, 1 Jul 2024 10:00:00 +0000","snippet":"[withheld: sensitive]","suggestedCategory":"unsure",
        "suggestedFolder":null,"confidence":0.2,"reason":"No strong heuristic signal; let the client AI decide."})"));
    // A suggestion outside the requested categories becomes unsure, with the reason saying so.
    EXPECT_EQ(textOf(items[1], "suggestedCategory"), "unsure");
    EXPECT_EQ(textOf(items[1], "reason"),
              "Heuristic suggested \u2018newsletter\u2019 but it isn't in the requested category list.");

    // With the default categories UID 1, last by UID, is suggested receipt with folder Receipts
    // and confidence 0.5.
    auto all = h.call("propose_inbox_cleanup");
    const auto& three = *member(all.structured, "items").arrayValue();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(textOf(three[2], "suggestedCategory"), "receipt");
    EXPECT_EQ(textOf(three[2], "suggestedFolder"), "Receipts");
    EXPECT_EQ(member(three[2], "confidence"), JSONValue(0.5));
    EXPECT_EQ(textOf(three[2], "snippet"), "Thanks for your order.");

    // An empty mailbox gives count 0 and an empty items array, not an error.
    ToolHarness empty;
    auto none = empty.call("propose_inbox_cleanup");
    EXPECT_EQ(member(none.structured, "count"), JSONValue(0));
    EXPECT_EQ(member(none.structured, "items"), JSONValue(JSONValue::Array{}));
}
