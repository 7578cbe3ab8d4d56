// search_inbox and get_message_summary: header views of INBOX messages with gated snippets.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ISO8601.hpp"
#include "core/MossgateConstants.hpp"
#include "core/SafetyPolicy.hpp"
#include "mcp/tools/MCPTools.hpp"
#include "mcp/tools/MessageJSON.hpp"

namespace mossgate {
namespace {

// The maximum snippet length for each search hit.
constexpr std::int64_t searchSnippetChars = 200;

// since/before: an internet date-time with Z or an offset, else a calendar day at midnight UTC,
// else no bound (never an error). The search names the instant's UTC day with a four-digit year:
// an instant beyond those years is searched as the nearest day that can be named, for a bound
// that no message can meet would otherwise be dropped and match every message.
std::optional<std::chrono::sys_seconds> parseISODate(const std::optional<std::string>& text) {
    using namespace std::chrono;
    if (!text || text->empty()) return std::nullopt;
    std::optional<sys_seconds> instant = parseISO8601Seconds(*text);
    if (!instant) {
        const std::optional<sys_days> day = parseCalendarDay(*text);
        if (!day) return std::nullopt;
        // A bare calendar day becomes its midnight in UTC.
        instant = *day;
    }
    constexpr sys_seconds first{sys_days{year{0} / January / 1}};
    constexpr sys_seconds last{sys_days{year{9999} / December / 31}};
    // For example, an instant in year 12000 becomes 9999-12-31 00:00 UTC, and one before year 0
    // becomes 0000-01-01.
    return std::clamp(*instant, first, last);
}

std::optional<std::string> textArg(const JSONValue& arguments, std::string_view name) {
    // A member that is not text counts as absent.
    const std::optional<JSONValue> member = arguments[name];
    return member ? member->stringValue() : std::nullopt;
}

std::optional<std::int64_t> intArg(const JSONValue& arguments, std::string_view name) {
    // A member that is not an integer counts as absent.
    const std::optional<JSONValue> member = arguments[name];
    return member ? member->intValue() : std::nullopt;
}

}  // namespace

ToolCallResult MCPTools::searchInbox(const JSONValue& arguments) const {
    return withIMAP(true, [&](IMAPClient& client, const AppConfig& config) {
        // The limit is clamped against the session's settings inside the call, so the number
        // reported back is the one actually used.
        const std::int64_t limit =
            SafetyPolicy(config.safety).clampLimit(intArg(arguments, "limit"), MossgateConstants::searchLimitMax);

        IMAPSearchCriteria criteria;
        criteria.freeText = textArg(arguments, "query");
        criteria.unreadOnly = flagArg(arguments, "unreadOnly", false);
        // An unparseable since or before adds no bound rather than failing the search.
        criteria.since = parseISODate(textArg(arguments, "since"));
        criteria.before = parseISODate(textArg(arguments, "before"));
        criteria.from = textArg(arguments, "from");
        criteria.subject = textArg(arguments, "subject");

        const std::vector<std::uint32_t> uids = client.searchInbox(criteria, static_cast<int>(limit));
        // The headers and flags come from one batch fetch of the found UIDs. Each snippet is then
        // gated on its own.
        const std::vector<IMAPMessage> messages = client.fetchMessages(uids);

        JSONValue::Array headers;
        headers.reserve(messages.size());
        for (const IMAPMessage& m : messages) {
            const SnippetResult snippet = gatedSnippet(client, m, searchSnippetChars, config.safety);
            headers.emplace_back(JSONValue::Object{
                {"uid", static_cast<std::int64_t>(m.uid)},
                {"messageId", JSONValue::of(m.envelope.messageID)},
                {"subject", JSONValue::of(m.envelope.subject)},
                {"from", JSONValue::of(firstSender(m.envelope))},
                {"date", MessageJSON::date(m)},
                {"flags", JSONValue::strings(m.flags)},
                {"unread", m.isUnread()},
                {"hasAttachments", m.hasAttachments()},
                {"snippet", MessageJSON::snippet(snippet)},
                {"detectedRiskSignals", riskSignalsJSON(snippet.risk.signals)},
            });
        }
        // The effective limit is returned so the client can see when its request was clamped.
        return ToolCallResult(JSONValue::Object{
            {"count", static_cast<std::int64_t>(headers.size())}, {"limit", limit}, {"messages", std::move(headers)}});
    });
}

ToolCallResult MCPTools::getMessageSummary(const JSONValue& arguments) const {
    const std::optional<std::uint32_t> uid = uidArg(arguments);
    if (!uid) return invalidUIDResult();
    // The body snippet is included unless the caller turns it off.
    const bool includeBodySnippet = flagArg(arguments, "includeBodySnippet", true);

    return withIMAP(true, [&](IMAPClient& client, const AppConfig& config) {
        const std::optional<IMAPMessage> message = client.fetchMessage(*uid);
        if (!message) return ToolCallResult::error("No message with UID " + std::to_string(*uid) + " in INBOX.");
        const IMAPEnvelope& env = message->envelope;

        SnippetResult snippet;
        if (includeBodySnippet) {
            snippet = gatedSnippet(client, *message, MossgateConstants::summarySnippetMaxChars, config.safety);
        } else {
            // Without a body, risk signals are assessed from the subject and first sender only,
            // and no body is read.
            snippet.risk = detector().assess(env.subject, firstSender(env));
        }

        return ToolCallResult(JSONValue::Object{
            {"uid", static_cast<std::int64_t>(message->uid)},
            {"subject", JSONValue::of(env.subject)},
            {"from", MessageJSON::addresses(env.from)},
            {"to", MessageJSON::addresses(env.to)},
            {"cc", MessageJSON::addresses(env.cc)},
            {"date", MessageJSON::date(*message)},
            {"flags", JSONValue::strings(message->flags)},
            {"hasAttachments", message->hasAttachments()},
            {"detectedRiskSignals", riskSignalsJSON(snippet.risk.signals)},
            {"bodyWithheld", snippet.withheld},
            {"bodySnippet", snippet.withheld ? JSONValue() : JSONValue::of(snippet.text)},
            {"withheldReason",
             snippet.withheld ? JSONValue("Sensitive security content (OTP/2FA/verification/reset). Snippet withheld.")
                              : JSONValue()},
        });
    });
}

}  // namespace mossgate
