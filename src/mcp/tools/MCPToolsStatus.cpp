// get_status and list_folders: the tools that describe the bridge itself rather than the mail.

#include "core/ISO8601.hpp"
#include "core/KeychainError.hpp"
#include "mcp/tools/MCPTools.hpp"

namespace mossgate {
namespace {

// The stored values, not clamped.
JSONValue safetyJSON(const SafetySettings& s) {
    return JSONValue::Object{
        {"readOnly", s.readOnly},
        {"allowMove", s.allowMove},
        {"allowMarkRead", s.allowMarkRead},
        {"allowTrash", s.allowTrash},
        {"maxFetch", s.maxFetch},
        {"maxBodyChars", s.maxBodyChars},
        {"maxMessagesPerCall", s.maxMessagesPerCall},
        {"blockAuthCodeBodies", s.blockAuthCodeBodies},
        {"allowCopyMoveFallback", s.allowCopyMoveFallback},
    };
}

}  // namespace

// Reads only the stored config and the Keychain and never connects to IMAP, so it answers even
// when the server is unreachable.
ToolCallResult MCPTools::getStatus(const JSONValue&) const {
    const AppConfig config = configStore_.load();
    bool hasPassword = false;
    // The Keychain is read only when an email is stored. An empty stored password counts as no
    // password.
    if (!config.email.empty()) {
        try {
            const std::optional<std::string> password = keychain_.read(config.email);
            hasPassword = password && !password->empty();
        } catch (const KeychainError&) {
            // An unreadable Keychain only means "not ready"; the status itself still answers.
        }
    }

    JSONValue::Array tools;
    for (ToolName tool : allToolNames) tools.emplace_back(rawValue(tool));

    JSONValue::Object status{
        {"configured", !config.email.empty() && hasPassword},
        {"email", config.email.empty() ? JSONValue() : JSONValue(config.email)},
        {"imapHost", config.imapHost},
        {"imapPort", config.imapPort},
        {"mode", config.safety.readOnly ? "read-only" : "write-enabled"},
        {"safety", safetyJSON(config.safety)},
        {"availableTools", std::move(tools)},
    };
    // A stored test date without a stored result reports success as false.
    if (config.lastConnectionTestDate) {
        status.emplace("lastConnectionTest",
                       JSONValue::Object{{"date", formatISO8601(*config.lastConnectionTestDate)},
                                         {"success", config.lastConnectionTestSuccess.value_or(false)}});
    }
    return ToolCallResult(std::move(status));
}

ToolCallResult MCPTools::listFolders(const JSONValue& arguments) const {
    const bool includeSpecialUse = flagArg(arguments, "includeSpecialUse", true);
    return withIMAP(true, [&](IMAPClient& client, const AppConfig&) {
        const std::vector<IMAPFolder> folders = client.listFolders();
        JSONValue::Array list;
        list.reserve(folders.size());
        for (const IMAPFolder& f : folders) {
            JSONValue::Object folder{
                {"name", f.name}, {"path", f.path}, {"delimiter", f.delimiter}, {"selectable", f.selectable}};
            // When the flag is off, the specialUse key is left out entirely rather than set to
            // null.
            if (includeSpecialUse) folder.emplace("specialUse", JSONValue::of(f.specialUse));
            list.emplace_back(std::move(folder));
        }
        return ToolCallResult(
            JSONValue::Object{{"count", static_cast<std::int64_t>(list.size())}, {"folders", std::move(list)}});
    });
}

}  // namespace mossgate
