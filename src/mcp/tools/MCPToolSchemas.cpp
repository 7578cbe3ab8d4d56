/*
 * Builds the nine tool definitions once and serves them by ToolName. Each definition is a wire
 * name, a description and a JSON Schema put together from small helpers. rawValue indexes
 * kRawNames by the enum's integer value, and definition indexes the built catalogue the same way.
 * So kRawNames, the push order in buildCatalogue and the ToolName enum must all list the tools in
 * the same order. toolsListJSON turns the cached catalogue into JSON a single time for tools/list.
 */
#include "mcp/tools/MCPToolSchemas.hpp"

#include <utility>

#include "core/MossgateConstants.hpp"

namespace mossgate {
namespace {

// Entry i is the wire name of enum value i. For example, index 6 is "move_message" for
// ToolName::moveMessage. Reordering either list silently swaps names.
constexpr std::array<std::string_view, 9> kRawNames{
    "get_status",   "list_folders", "search_inbox",  "get_message_summary", "get_message_body", "propose_inbox_cleanup",
    "move_message", "mark_as_read", "trash_message",
};

// Every schema rejects unknown members. "required" is left out entirely when nothing is required,
// as for get_status, instead of being an empty array.
JSONValue object(JSONValue::Object properties, const std::vector<std::string>& required = {}) {
    JSONValue::Object schema{
        {"type", "object"},
        {"properties", std::move(properties)},
        {"additionalProperties", false},
    };
    if (!required.empty()) schema.emplace("required", JSONValue::strings(required));
    return schema;
}

// Keys in extra replace the base keys, so an extra "type" or "description" would win.
// insert_or_assign is used because emplace would keep the base value.
JSONValue prop(std::string_view type, std::string_view description, JSONValue::Object extra = {}) {
    JSONValue::Object p{{"type", type}, {"description", description}};
    for (auto& [key, value] : extra) p.insert_or_assign(key, std::move(value));
    return p;
}

JSONValue uidProp() {
    // A minimum of 1 matches uidArg in MCPTools, which also rejects values of 0 or less.
    return prop("integer", "IMAP UID of the message (as returned by search_inbox).", {{"minimum", 1}});
}

JSONValue dryRunProp() {
    return prop("boolean",
                "If true, never perform the change \u2014 only report what would happen. Read-only mode still takes "
                "precedence (a true here cannot override it).");
}

JSONValue limitProp(std::string_view description) {
    // The upper bound comes from searchLimitMax. The description text is passed in separately, so
    // its stated numbers do not follow this constant.
    return prop("integer", description, {{"minimum", 1}, {"maximum", MossgateConstants::searchLimitMax}});
}

// The name is always taken from rawValue, so a definition's name matches kRawNames for that tool.
MCPToolDefinition make(ToolName tool, std::string description, JSONValue schema) {
    return {std::string(rawValue(tool)), std::move(description), std::move(schema)};
}

// The push order must follow the ToolName enum, because definition() indexes this vector by enum
// value. Putting a tool in a different place would make definition() return another tool's entry.
std::vector<MCPToolDefinition> buildCatalogue() {
    std::vector<MCPToolDefinition> all;
    // An empty properties object with additionalProperties false means get_status accepts only {}.
    all.push_back(make(ToolName::getStatus,
                       "Return the bridge's connection readiness, the active safety mode (read-only / dry-run / "
                       "write-enabled), and all safety settings. Takes no arguments.",
                       object({})));
    all.push_back(
        make(ToolName::listFolders,
             "List IMAP mailboxes/folders with their path, hierarchy delimiter and special-use attribute. "
             "Read-only.",
             object({{"includeSpecialUse", prop("boolean",
                                                "Include RFC 6154 special-use attributes (\\Trash, \\Archive, \u2026). "
                                                "Default true.")}})));
    all.push_back(
        make(ToolName::searchInbox,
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
    all.push_back(make(
        ToolName::getMessageSummary,
        "Return safe summary fields for one message (subject, from, to, cc, date, flags, "
        "hasAttachments, detected risk signals, and a bounded body snippet \u22641000 chars). "
        "Snippets of OTP/2FA/verification/password-reset mail are withheld. Read-only.",
        object({{"uid", uidProp()},
                {"includeBodySnippet",
                 prop("boolean", "Include a short body snippet (\u22641000 chars, HTML flattened). Default true.")}},
               {"uid"})));
    // The numbers in this description are built from the same constants as the schema bounds
    // below, so the text follows those limits.
    const std::string maxCharsDescription = "Max characters to return (default " +
                                            std::to_string(MossgateConstants::bodyDefaultMaxChars) + ", " +
                                            "hard max " + std::to_string(MossgateConstants::bodyHardMaxChars) + ").";
    all.push_back(make(ToolName::getMessageBody,
                       "Return the (text) body of one message, HTML flattened, truncated to maxChars. Bodies of "
                       "OTP/2FA/verification-code/password-reset/security-alert mail are NOT returned \u2014 the tool "
                       "explains why instead. Attachments are never read. Read-only.",
                       object({{"uid", uidProp()},
                               {"maxChars", prop("integer", maxCharsDescription,
                                                 {{"minimum", 1}, {"maximum", MossgateConstants::bodyHardMaxChars}})}},
                              {"uid"})));
    // The schema gives "categories" no default. The default list exists only as description text
    // for the client.
    all.push_back(make(
        ToolName::proposeInboxCleanup,
        "Return recent INBOX messages with lightweight rule-based category hints so the *client* AI can propose an "
        "organization plan. Performs NO moves and makes NO LLM classification itself. Read-only.",
        object({
            {"limit", limitProp("How many recent messages to consider (default 20, capped by Safety settings).")},
            {"categories", JSONValue::Object{{"type", "array"},
                                             {"description",
                                              "Optional candidate category labels. Defaults to: action_needed, "
                                              "receipt, newsletter, notification, personal, work, archive_candidate, "
                                              "unsure."},
                                             {"items", JSONValue::Object{{"type", "string"}}}}},
        })));
    // Listing two names in required makes the client supply both uid and targetFolder. dryRun
    // stays optional.
    all.push_back(make(ToolName::moveMessage,
                       "Move ONE message out of INBOX into an existing folder using IMAP UID MOVE. Blocked under "
                       "read-only; simulated under dry-run. The target folder must already exist (never created). "
                       "Source is always INBOX. No bulk moves, no delete/EXPUNGE.",
                       object({{"uid", uidProp()},
                               {"targetFolder", prop("string", "Destination folder path or name. Must already exist.")},
                               {"dryRun", dryRunProp()}},
                              {"uid", "targetFolder"})));
    all.push_back(make(ToolName::markAsRead,
                       "Mark ONE message as read (sets the \\Seen flag) via UID STORE. Blocked under read-only; "
                       "simulated under dry-run.",
                       object({{"uid", uidProp()}, {"dryRun", dryRunProp()}}, {"uid"})));
    all.push_back(make(ToolName::trashMessage,
                       "Move ONE message from INBOX to the Trash folder via UID MOVE. Disabled by default in Safety "
                       "settings. Blocked under read-only; simulated under dry-run. Never performs a physical delete "
                       "or EXPUNGE.",
                       object({{"uid", uidProp()}, {"dryRun", dryRunProp()}}, {"uid"})));
    return all;
}

}  // namespace

std::string_view rawValue(ToolName tool) {
    // Maps an enum value to its wire name by position, for example ToolName::getStatus to
    // "get_status".
    return kRawNames[static_cast<std::size_t>(tool)];
}

// Scans the nine names linearly. Because matching is exact, "Get_Status" or " get_status" gives no
// tool.
std::optional<ToolName> toolNameFromRaw(std::string_view name) {
    for (ToolName tool : allToolNames)
        if (rawValue(tool) == name) return tool;
    return std::nullopt;
}

JSONValue MCPToolDefinition::toJSON() const {
    return JSONValue::Object{{"name", name}, {"description", description}, {"inputSchema", inputSchema}};
}

namespace MCPToolSchemas {

// A function-local static: the catalogue is built on the first call, with initialization that is
// safe across threads, and the same vector is returned from then on.
const std::vector<MCPToolDefinition>& all() {
    static const std::vector<MCPToolDefinition> catalogue = buildCatalogue();
    return catalogue;
}

const MCPToolDefinition& definition(ToolName tool) {
    // This depends on the same ordering as kRawNames. The value allToolNames[i] picks catalogue
    // entry i.
    return all()[static_cast<std::size_t>(tool)];
}

// Each named accessor is a shorthand for definition() with a fixed ToolName.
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

// The array is cached in a static, but it is returned by value, so each call hands back a copy.
JSONValue toolsListJSON() {
    // Built once: the catalogue never changes while the process runs.
    static const JSONValue list = [] {
        JSONValue::Array tools;
        // The tools are serialized in catalogue order, so tools/list shows them in enum order,
        // starting with get_status.
        for (const MCPToolDefinition& d : all()) tools.push_back(d.toJSON());
        return JSONValue(std::move(tools));
    }();
    return list;
}

}  // namespace MCPToolSchemas
}  // namespace mossgate
