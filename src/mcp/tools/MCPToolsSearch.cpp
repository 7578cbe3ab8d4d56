// search_inbox and get_message_summary: header views of INBOX messages with gated snippets.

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

using Clock = std::chrono::system_clock;

constexpr std::int64_t searchSnippetChars = 200;

// Digits only, fixed width, no sign: what a "yyyy-MM-dd" field may hold.
std::optional<int> digits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yyyy-MM-dd" at midnight UTC. Read by hand so that no process locale can change it; one-digit
// months and days are accepted as a POSIX date reader accepts them.
std::optional<Clock::time_point> parseCalendarDay(std::string_view text) {
    const std::size_t first = text.find('-');
    if (first != 4) return std::nullopt;
    const std::size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view y = text.substr(0, first), m = text.substr(first + 1, second - first - 1),
                           d = text.substr(second + 1);
    if (m.size() > 2 || d.size() > 2) return std::nullopt;
    const auto year = digits(y), month = digits(m), day = digits(d);
    if (!year || !month || !day) return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                          std::chrono::day(static_cast<unsigned>(*day))};
    if (!ymd.ok()) return std::nullopt;
    return Clock::time_point(std::chrono::sys_days(ymd));
}

// since/before: an internet date-time with Z or an offset, else a calendar day at midnight UTC,
// else no bound (never an error).
std::optional<Clock::time_point> parseISODate(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    if (auto instant = parseISO8601(*text)) return instant;
    return parseCalendarDay(*text);
}

std::optional<std::string> textArg(const JSONValue& arguments, std::string_view name) {
    const std::optional<JSONValue> member = arguments[name];
    return member ? member->stringValue() : std::nullopt;
}

std::optional<std::int64_t> intArg(const JSONValue& arguments, std::string_view name) {
    const std::optional<JSONValue> member = arguments[name];
    return member ? member->intValue() : std::nullopt;
}

}  // namespace

ToolCallResult MCPTools::searchInbox(const JSONValue& arguments) const {
    return withIMAP(true, [&](IMAPClient& client, const AppConfig& config) {
        const std::int64_t limit =
            SafetyPolicy(config.safety).clampLimit(intArg(arguments, "limit"), MossgateConstants::searchLimitMax);

        IMAPSearchCriteria criteria;
        criteria.freeText = textArg(arguments, "query");
        criteria.unreadOnly = flagArg(arguments, "unreadOnly", false);
        criteria.since = parseISODate(textArg(arguments, "since"));
        criteria.before = parseISODate(textArg(arguments, "before"));
        criteria.from = textArg(arguments, "from");
        criteria.subject = textArg(arguments, "subject");

        const std::vector<std::uint32_t> uids = client.searchInbox(criteria, static_cast<int>(limit));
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
        return ToolCallResult(JSONValue::Object{
            {"count", static_cast<std::int64_t>(headers.size())}, {"limit", limit}, {"messages", std::move(headers)}});
    });
}

ToolCallResult MCPTools::getMessageSummary(const JSONValue& arguments) const {
    const std::optional<std::uint32_t> uid = uidArg(arguments);
    if (!uid) return invalidUIDResult();
    const bool includeBodySnippet = flagArg(arguments, "includeBodySnippet", true);

    return withIMAP(true, [&](IMAPClient& client, const AppConfig& config) {
        const std::optional<IMAPMessage> message = client.fetchMessage(*uid);
        if (!message) return ToolCallResult::error("No message with UID " + std::to_string(*uid) + " in INBOX.");
        const IMAPEnvelope& env = message->envelope;

        SnippetResult snippet;
        if (includeBodySnippet) {
            snippet = gatedSnippet(client, *message, MossgateConstants::summarySnippetMaxChars, config.safety);
        } else {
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
