#include "mcp/tools/MCPToolSchemas.hpp"

#include <stdexcept>
#include <utility>

#include "core/MossgateConstants.hpp"
#include "mcp/tools/MCPTools.hpp"

namespace mossgate {
namespace {

JSONValue object(JSONValue::Object properties, const std::vector<std::string>& required = {}) {
    JSONValue::Object schema{
        {"type", "object"},
        {"properties", std::move(properties)},
        {"additionalProperties", false},
    };
    if (!required.empty()) schema.emplace("required", JSONValue::strings(required));
    return schema;
}

JSONValue prop(std::string_view type, std::string_view description, JSONValue::Object extra = {}) {
    JSONValue::Object p{{"type", type}, {"description", description}};
    for (auto& [key, value] : extra) p.insert_or_assign(key, std::move(value));
    return p;
}

JSONValue uidProp() {
    return prop("integer", "IMAP UID of the message (as returned by search_inbox).", {{"minimum", 1}});
}

JSONValue dryRunProp() {
    return prop("boolean",
                "If true, never perform the change \u2014 only report what would happen. Read-only mode still takes "
                "precedence (a true here cannot override it).");
}

JSONValue limitProp(std::string_view description) {
    return prop("integer", description, {{"minimum", 1}, {"maximum", MossgateConstants::searchLimitMax}});
}

MCPToolEntry row(ToolName tool, std::string name, MCPToolEntry::Handler handler, std::string description,
                 JSONValue inputSchema, std::optional<JSONValue> outputSchema = std::nullopt) {
    return {tool, {std::move(name), std::move(description), std::move(inputSchema), std::move(outputSchema)}, handler};
}

}  // namespace

std::string_view rawValue(ToolName tool) {
    return MCPToolSchemas::table()[static_cast<std::size_t>(tool)].definition.name;
}

std::optional<ToolName> toolNameFromRaw(std::string_view name) {
    for (const MCPToolEntry& entry : MCPToolSchemas::table())
        if (entry.definition.name == name) return entry.tool;
    return std::nullopt;
}

JSONValue MCPToolDefinition::toJSON() const {
    JSONValue::Object json{{"name", name}, {"description", description}, {"inputSchema", inputSchema}};
    if (outputSchema) json.emplace("outputSchema", *outputSchema);
    return json;
}

namespace MCPToolSchemas {

// The one place a tool is described and bound to its handler, in catalogue order.
const std::vector<MCPToolEntry>& table() {
    static const std::vector<MCPToolEntry> entries = [] {
        std::vector<MCPToolEntry> rows;
        rows.push_back(row(ToolName::getStatus, "get_status", &MCPTools::getStatus,
                           "Return the bridge's connection readiness, the active safety mode (read-only / dry-run / "
                           "write-enabled), and all safety settings. Takes no arguments.",
                           object({})));
        rows.push_back(row(
            ToolName::listFolders, "list_folders", &MCPTools::listFolders,
            "List IMAP mailboxes/folders with their path, hierarchy delimiter and special-use attribute. "
            "Read-only.",
            object({{"includeSpecialUse", prop("boolean",
                                               "Include RFC 6154 special-use attributes (\\Trash, \\Archive, \u2026). "
                                               "Default true.")}})));
        rows.push_back(row(
            ToolName::searchInbox, "search_inbox", &MCPTools::searchInbox,
            "Search INBOX and return lightweight message headers (uid, subject, from, date, flags, a short snippet, "
            "hasAttachments). Never returns full bodies. Read-only.",
            object({
                {"query", prop("string", "Free-text search across the message (IMAP TEXT).")},
                {"unreadOnly", prop("boolean", "Only unread (\\Unseen) messages. Default false.")},
                {"since", prop("string", "Only messages on/after this date. ISO-8601 (e.g. 2024-01-31).")},
                {"before", prop("string", "Only messages before this date. ISO-8601.")},
                {"from", prop("string", "Match the From header.")},
                {"subject", prop("string", "Match the Subject header.")},
                {"limit", limitProp("Max results (default 20, hard max 100, further capped by Safety settings).")},
            })));
        rows.push_back(row(
            ToolName::getMessageSummary, "get_message_summary", &MCPTools::getMessageSummary,
            "Return safe summary fields for one message (subject, from, to, cc, date, flags, "
            "hasAttachments, detected risk signals, and a bounded body snippet \u22641000 chars). "
            "Snippets of OTP/2FA/verification/password-reset mail are withheld. Read-only.",
            object(
                {{"uid", uidProp()},
                 {"includeBodySnippet",
                  prop("boolean", "Include a short body snippet (\u22641000 chars, HTML flattened). Default true.")}},
                {"uid"})));
        const std::string maxCharsDescription =
            "Max characters to return (default " + std::to_string(MossgateConstants::bodyDefaultMaxChars) + ", " +
            "hard max " + std::to_string(MossgateConstants::bodyHardMaxChars) + ").";
        rows.push_back(
            row(ToolName::getMessageBody, "get_message_body", &MCPTools::getMessageBody,
                "Return the (text) body of one message, HTML flattened, truncated to maxChars. Bodies of "
                "OTP/2FA/verification-code/password-reset/security-alert mail are NOT returned \u2014 the tool "
                "explains why instead. Attachments are never read. Read-only.",
                object({{"uid", uidProp()},
                        {"maxChars", prop("integer", maxCharsDescription,
                                          {{"minimum", 1}, {"maximum", MossgateConstants::bodyHardMaxChars}})}},
                       {"uid"})));
        rows.push_back(row(
            ToolName::proposeInboxCleanup, "propose_inbox_cleanup", &MCPTools::proposeInboxCleanup,
            "Return recent INBOX messages with lightweight rule-based category hints so the *client* AI can propose an "
            "organization plan. Performs NO moves and makes NO LLM classification itself. Read-only.",
            object({
                {"limit", limitProp("How many recent messages to consider (default 20, capped by Safety settings).")},
                {"categories",
                 JSONValue::Object{{"type", "array"},
                                   {"description",
                                    "Optional candidate category labels. Defaults to: action_needed, "
                                    "receipt, newsletter, notification, personal, work, archive_candidate, "
                                    "unsure."},
                                   {"items", JSONValue::Object{{"type", "string"}}}}},
            })));
        rows.push_back(
            row(ToolName::moveMessage, "move_message", &MCPTools::moveMessage,
                "Move ONE message out of INBOX into an existing folder using IMAP UID MOVE. Blocked under "
                "read-only; simulated under dry-run. The target folder must already exist (never created). "
                "Source is always INBOX. No bulk moves, no delete/EXPUNGE.",
                object({{"uid", uidProp()},
                        {"targetFolder", prop("string", "Destination folder path or name. Must already exist.")},
                        {"dryRun", dryRunProp()}},
                       {"uid", "targetFolder"})));
        rows.push_back(row(ToolName::markAsRead, "mark_as_read", &MCPTools::markAsRead,
                           "Mark ONE message as read (sets the \\Seen flag) via UID STORE. Blocked under read-only; "
                           "simulated under dry-run.",
                           object({{"uid", uidProp()}, {"dryRun", dryRunProp()}}, {"uid"})));
        rows.push_back(
            row(ToolName::trashMessage, "trash_message", &MCPTools::trashMessage,
                "Move ONE message from INBOX to the Trash folder via UID MOVE. Disabled by default in Safety "
                "settings. Blocked under read-only; simulated under dry-run. Never performs a physical delete "
                "or EXPUNGE.",
                object({{"uid", uidProp()}, {"dryRun", dryRunProp()}}, {"uid"})));

        // Lookups index the table by ToolName, so its rows must follow the cases one for one.
        if (rows.size() != toolCount) throw std::logic_error("tool table and ToolName differ in length");
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].tool != static_cast<ToolName>(i)) throw std::logic_error("tool table out of ToolName order");
        return rows;
    }();
    return entries;
}

const std::vector<MCPToolDefinition>& all() {
    static const std::vector<MCPToolDefinition> catalogue = [] {
        std::vector<MCPToolDefinition> definitions;
        for (const MCPToolEntry& entry : table()) definitions.push_back(entry.definition);
        return definitions;
    }();
    return catalogue;
}

const MCPToolDefinition& definition(ToolName tool) {
    return all()[static_cast<std::size_t>(tool)];
}

const MCPToolDefinition& getStatus() {
    return definition(ToolName::getStatus);
}
const MCPToolDefinition& listFolders() {
    return definition(ToolName::listFolders);
}
const MCPToolDefinition& searchInbox() {
    return definition(ToolName::searchInbox);
}
const MCPToolDefinition& getMessageSummary() {
    return definition(ToolName::getMessageSummary);
}
const MCPToolDefinition& getMessageBody() {
    return definition(ToolName::getMessageBody);
}
const MCPToolDefinition& proposeInboxCleanup() {
    return definition(ToolName::proposeInboxCleanup);
}
const MCPToolDefinition& moveMessage() {
    return definition(ToolName::moveMessage);
}
const MCPToolDefinition& markAsRead() {
    return definition(ToolName::markAsRead);
}
const MCPToolDefinition& trashMessage() {
    return definition(ToolName::trashMessage);
}

JSONValue toolsListJSON() {
    // Built once: the catalogue never changes while the process runs.
    static const JSONValue list = [] {
        JSONValue::Array tools;
        for (const MCPToolDefinition& d : all()) tools.push_back(d.toJSON());
        return JSONValue(std::move(tools));
    }();
    return list;
}

}  // namespace MCPToolSchemas
}  // namespace mossgate
