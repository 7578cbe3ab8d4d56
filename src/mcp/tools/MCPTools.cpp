#include "mcp/tools/MCPTools.hpp"

#include <chrono>
#include <limits>
#include <stdexcept>

#include "core/AppLogger.hpp"
#include "core/KeychainError.hpp"
#include "core/MossgateConstants.hpp"
#include "imap/HTMLText.hpp"
#include "imap/IMAPError.hpp"

namespace mossgate {

using Category = AppLogger::Category;

MCPTools::ClientFactory MCPTools::standardClientFactory() {
    return [](const AppConfig& config, const std::string& password) { return IMAPClient::forConfig(config, password); };
}

MCPTools::MCPTools(ConfigStore configStore, KeychainStore keychain, EmailRiskDetector detector,
                   ClientFactory makeClient)
    : configStore_(std::move(configStore)),
      keychain_(std::move(keychain)),
      detector_(std::move(detector)),
      makeClient_(std::move(makeClient)) {}

ToolCallResult MCPTools::handle(std::string_view name, const JSONValue& arguments) const {
    const std::string toolName(name);
    AppLogger::info(Category::tool, "tool call: " + toolName);
    const std::optional<ToolName> tool = toolNameFromRaw(name);
    if (!tool) return unknownToolResult(name);
    try {
        return dispatch(*tool, arguments);
    } catch (const IMAPError& e) {
        AppLogger::error(Category::tool, "tool " + toolName + " failed: " + e.description());
        return ToolCallResult::error(e.description());
    } catch (const KeychainError& e) {
        AppLogger::error(Category::tool, "tool " + toolName + " keychain error");
        return ToolCallResult::error(e.description());
    } catch (...) {
        AppLogger::error(Category::tool, "tool " + toolName + " error");
        return ToolCallResult::error("Internal error while running " + toolName + ".");
    }
}

ToolCallResult MCPTools::dispatch(ToolName tool, const JSONValue& arguments) const {
    return (this->*MCPToolSchemas::table()[static_cast<std::size_t>(tool)].handler)(arguments);
}

MCPTools::IMAPSession::IMAPSession(AppConfig config, std::unique_ptr<IMAPClient> client)
    : config_(std::move(config)), client_(std::move(client)) {}

MCPTools::IMAPSession::~IMAPSession() {
    if (client_) client_->disconnect();
}

MCPTools::IMAPSession MCPTools::openSession(bool readOnly) const {
    AppConfig config = configStore_.load();
    if (config.email.empty()) throw IMAPError::notConfigured();
    const std::optional<std::string> password = keychain_.read(config.email);
    if (!password || password->empty()) throw IMAPError::notConfigured();
    std::unique_ptr<IMAPClient> client = makeClient_(config, *password);
    if (!client) throw std::runtime_error("the IMAP client factory made no client");
    // From here on the session owns the client, so a failed connect or select still disconnects.
    IMAPSession session(std::move(config), std::move(client));
    session.client().connect();
    session.client().selectInbox(readOnly);
    return session;
}

MCPTools::SnippetResult MCPTools::gatedSnippet(IMAPClient& client, const IMAPMessage& message, std::int64_t maxChars,
                                               const SafetySettings& safety) const {
    const std::optional<std::string>& subject = message.envelope.subject;
    const std::optional<std::string> sender = firstSender(message.envelope);
    RiskAssessment header = detector_.assess(subject, sender);
    if (safety.blockAuthCodeBodies && header.shouldBlockBody()) return {std::nullopt, true, std::move(header)};

    IMAPClient::BodyText body;
    try {
        body = client.fetchBodyText(message.uid);
    } catch (const IMAPError&) {
        // A body the server refuses (NO, BAD) must not sink the rest of the tool's work. A broken
        // session would give no more bodies at all: the call fails, so the AI can try again.
        if (!client.isUsable()) throw;
        return {std::nullopt, false, std::move(header)};
    }
    if (!body.hadText) return {std::nullopt, false, std::move(header)};

    // Scan the collapsed text that the snippet is cut from, so the scan covers all that is shown:
    // flattened markup cannot push a code past the window, nor a line break split a keyword, nor
    // a keyword cut by the window's edge go unseen.
    const std::string shown = IMAPParser::snippet(body.text, std::numeric_limits<std::size_t>::max()).text;
    // The text is judged with the summary it was read by, which the server may tell otherwise
    // than the one judged above.
    const IMAPEnvelope& owner = body.message ? body.message->envelope : message.envelope;
    RiskAssessment withBody =
        detector_.assess(owner.subject, firstSender(owner), shown, EmailRiskDetector::scanLimitCovering(maxChars));
    if (safety.blockAuthCodeBodies && withBody.shouldBlockBody()) return {std::nullopt, true, std::move(withBody)};
    const std::size_t limit = maxChars > 0 ? static_cast<std::size_t>(maxChars) : 0;
    return {IMAPParser::snippet(shown, limit).text, false, std::move(withBody)};
}

std::optional<std::uint32_t> MCPTools::uidArg(const JSONValue& arguments) {
    const std::optional<JSONValue> member = arguments["uid"];
    if (!member) return std::nullopt;
    const std::optional<std::int64_t> value = member->intValue();
    if (!value || *value <= 0 || *value > 4294967295LL) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

bool MCPTools::flagArg(const JSONValue& arguments, std::string_view name, bool defaultValue) {
    const std::optional<JSONValue> member = arguments[name];
    if (!member) return defaultValue;
    return member->boolValue().value_or(defaultValue);
}

JSONValue MCPTools::riskSignalsJSON(const std::vector<RiskSignal>& signals) {
    JSONValue::Array list;
    list.reserve(signals.size());
    for (const RiskSignal& s : signals)
        list.emplace_back(JSONValue::Object{{"category", s.category}, {"term", s.term}, {"location", s.location}});
    return list;
}

std::optional<std::string> MCPTools::firstSender(const IMAPEnvelope& envelope) {
    if (envelope.from.empty()) return std::nullopt;
    return envelope.from.front().display();
}

ToolCallResult MCPTools::invalidUIDResult() {
    return ToolCallResult::error("Missing or invalid 'uid'.");
}

ToolCallResult MCPTools::unknownToolResult(std::string_view name) {
    return ToolCallResult::error("Unknown tool: " + std::string(name));
}

}  // namespace mossgate
