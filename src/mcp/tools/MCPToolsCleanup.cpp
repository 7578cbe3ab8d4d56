// propose_inbox_cleanup: the newest INBOX messages with rule-based category hints. Classifies
// nothing beyond the keyword rules and changes nothing; the client AI decides.

#include <cstdint>
#include <string>
#include <vector>

#include "core/MossgateConstants.hpp"
#include "core/SafetyPolicy.hpp"
#include "mcp/tools/CleanupHeuristics.hpp"
#include "mcp/tools/MCPTools.hpp"
#include "mcp/tools/MessageJSON.hpp"

namespace mossgate {
namespace {

// The maximum snippet length for each proposed item.
constexpr std::int64_t itemSnippetChars = 200;

const std::vector<std::string>& defaultCategories() {
    // Built once on first use and shared by every call that gives no usable categories.
    static const std::vector<std::string> list = {"action_needed", "receipt", "newsletter",        "notification",
                                                  "personal",      "work",    "archive_candidate", "unsure"};
    return list;
}

// An array's text elements in order (others skipped); any other kind counts as not given.
std::vector<std::string> categoriesArg(const JSONValue& arguments) {
    const std::optional<JSONValue> member = arguments["categories"];
    const JSONValue::Array* array = member ? member->arrayValue() : nullptr;
    // A missing member or any non-array falls back to the defaults. An empty array, or one with no
    // text, gives an empty list instead. For example, ["work", 3, "receipt"] gives ["work",
    // "receipt"].
    if (!array) return defaultCategories();
    std::vector<std::string> list;
    for (const JSONValue& element : *array)
        if (std::optional<std::string> s = element.stringValue()) list.push_back(std::move(*s));
    return list;
}

}  // namespace

ToolCallResult MCPTools::proposeInboxCleanup(const JSONValue& arguments) const {
    const std::vector<std::string> categories = categoriesArg(arguments);
    std::optional<std::int64_t> requested;
    // An absent limit leaves requested empty, and clampLimit below decides what that means.
    if (const std::optional<JSONValue> member = arguments["limit"]) requested = member->intValue();

    // Opened with the same true flag as the read-only tools, since nothing is changed.
    return withIMAP(true, [&](IMAPClient& client, const AppConfig& config) {
        // The clamp uses the session's safety settings and the search ceiling, and is done inside
        // the call so both come from the same configuration.
        const std::int64_t limit = SafetyPolicy(config.safety).clampLimit(requested, MossgateConstants::searchLimitMax);
        // Empty criteria match every INBOX message, and the search returns at most limit UIDs.
        const std::vector<std::uint32_t> uids = client.searchInbox(IMAPSearchCriteria{}, static_cast<int>(limit));
        const std::vector<IMAPMessage> messages = client.fetchMessages(uids);

        JSONValue::Array items;
        items.reserve(messages.size());
        for (const IMAPMessage& m : messages) {
            // The snippet may be withheld, in which case MessageJSON::snippet shows the withheld
            // marker instead.
            const SnippetResult snippet = gatedSnippet(client, m, itemSnippetChars, config.safety);
            const std::optional<std::string> sender = firstSender(m.envelope);
            // The hint is based on the subject and first sender only, and is chosen from the given
            // categories.
            const CleanupHeuristics::Hint hint = CleanupHeuristics::hint(m.envelope.subject, sender, categories);
            items.emplace_back(JSONValue::Object{
                {"uid", static_cast<std::int64_t>(m.uid)},
                {"subject", JSONValue::of(m.envelope.subject)},
                {"from", JSONValue::of(sender)},
                {"date", MessageJSON::date(m)},
                {"snippet", MessageJSON::snippet(snippet)},
                {"suggestedCategory", hint.category},
                {"suggestedFolder", JSONValue::of(hint.folder)},
                {"confidence", hint.confidence},
                {"reason", hint.reason},
            });
        }
        // count is the number of messages actually fetched, which can be fewer than the limit.
        return ToolCallResult(JSONValue::Object{
            {"count", static_cast<std::int64_t>(items.size())},
            {"categories", JSONValue::strings(categories)},
            {"note",
             "Heuristic hints only \u2014 the bridge does not classify with an LLM. Use these as input and decide "
             "categories/moves yourself."},
            {"items", std::move(items)},
        });
    });
}

}  // namespace mossgate
