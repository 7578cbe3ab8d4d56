// get_message_body: the readable text of one INBOX message, cut to the safety limit, unless it
// looks like sensitive security mail.

#include <cstdint>
#include <optional>
#include <string>

#include "core/SafetyPolicy.hpp"
#include "core/Text.hpp"
#include "mcp/tools/MCPTools.hpp"

namespace mossgate {
namespace {

JSONValue bodyBlocked(std::uint32_t uid, const RiskAssessment& risk, JSONValue signals) {
    return JSONValue::Object{{"uid", static_cast<std::int64_t>(uid)},
                             {"returned", false},
                             {"blocked", true},
                             {"reason", risk.reason()},
                             {"detectedRiskSignals", std::move(signals)}};
}

}  // namespace

ToolCallResult MCPTools::getMessageBody(const JSONValue& arguments) const {
    const std::optional<std::uint32_t> uid = uidArg(arguments);
    if (!uid) return invalidUIDResult();
    std::optional<std::int64_t> requested;
    if (const std::optional<JSONValue> member = arguments["maxChars"]) requested = member->intValue();

    return withIMAP(true, [&](IMAPClient& client, const AppConfig& config) {
        const std::optional<IMAPMessage> message = client.fetchMessage(*uid);
        if (!message) return ToolCallResult::error("No message with UID " + std::to_string(*uid) + " in INBOX.");
        const std::optional<std::string>& subject = message->envelope.subject;
        const std::optional<std::string> sender = firstSender(message->envelope);
        const bool block = config.safety.blockAuthCodeBodies;

        const RiskAssessment header = detector().assess(subject, sender);
        if (block && header.shouldBlockBody())
            return ToolCallResult(bodyBlocked(*uid, header, riskSignalsJSON(header.signals)));

        const IMAPClient::BodyText body = client.fetchBodyText(*uid);
        if (!body.hadText) {
            return ToolCallResult(
                JSONValue::Object{{"uid", static_cast<std::int64_t>(*uid)},
                                  {"returned", false},
                                  {"blocked", false},
                                  {"reason", "This message has no readable text body (it may be attachments-only)."},
                                  {"detectedRiskSignals", JSONValue::Array{}}});
        }

        const std::int64_t limit = SafetyPolicy(config.safety).clampBodyChars(requested);
        const std::size_t cap = static_cast<std::size_t>(limit > 0 ? limit : 1);
        // Scan what is returned: leading blank lines must not push the returned text past the
        // scanned window, a keyword split by a line break must still be seen, and so must one
        // that the cut at the limit runs through.
        const std::string trimmedText(text::trimmed(body.text));
        // The text is judged with the summary it was read by, which the server may tell otherwise
        // than the one judged above.
        const IMAPEnvelope& owner = body.message ? body.message->envelope : message->envelope;
        const RiskAssessment withBody =
            detector().assess(owner.subject, firstSender(owner), text::collapseWhitespace(trimmedText),
                              EmailRiskDetector::scanLimitCovering(static_cast<std::int64_t>(cap)));
        if (block && withBody.shouldBlockBody())
            return ToolCallResult(bodyBlocked(*uid, withBody, riskSignalsJSON(withBody.signals)));

        std::string returned = trimmedText;
        bool truncated = false;
        if (text::characterCount(trimmedText) > cap) {
            returned = text::prefix(trimmedText, cap) + "\u2026";
            truncated = true;
        }
        const auto charCount = static_cast<std::int64_t>(text::characterCount(returned));
        return ToolCallResult(JSONValue::Object{{"uid", static_cast<std::int64_t>(*uid)},
                                                {"returned", true},
                                                {"blocked", false},
                                                {"truncated", truncated},
                                                {"charCount", charCount},
                                                {"maxChars", limit},
                                                {"body", std::move(returned)},
                                                {"detectedRiskSignals", JSONValue::Array{}}});
    });
}

}  // namespace mossgate
