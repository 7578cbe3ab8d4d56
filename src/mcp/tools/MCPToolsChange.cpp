// move_message, mark_as_read and trash_message: one INBOX message at a time, decided by the safety
// policy before anything touches the mailbox. Nothing here ever expunges.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppLogger.hpp"
#include "core/SafetyPolicy.hpp"
#include "core/Text.hpp"
#include "imap/IMAPError.hpp"
#include "imap/MailboxMapper.hpp"
#include "mcp/tools/MCPTools.hpp"

namespace mossgate {
namespace {

// No member or null: no request. A boolean says what it says, an integer asks when not 0, and
// anything else (a text, a double, an array, an object) asks for a dry run: when in doubt, change
// nothing.
std::optional<bool> requestedDryRun(const JSONValue& arguments) {
    const std::optional<JSONValue> member = arguments["dryRun"];
    if (!member || member->isNull()) return std::nullopt;
    switch (member->kind()) {
        case JSONValue::Kind::boolean:
        case JSONValue::Kind::integer:
            return member->boolValue();
        default:
            return true;
    }
}

// Maps a decision to the short word used in the log line; the execute case breaks out of the
// switch and reaches the final return, as does any kind no case names.
std::string_view decisionWord(const WriteDecision& d) {
    switch (d.kind()) {
        case WriteDecision::Kind::blockedReadOnly:
            return "blocked(read-only)";
        case WriteDecision::Kind::blockedDisabled:
            return "blocked(disabled)";
        case WriteDecision::Kind::dryRun:
            return "dry-run";
        case WriteDecision::Kind::execute:
            break;
    }
    return "execute";
}

// One notice per decision, e.g. "write move_message: dry-run". moveMessage logs a second notice
// only when the trash decision blocks.
void logDecision(std::string_view tool, const WriteDecision& d) {
    AppLogger::notice(AppLogger::Category::tool, "write " + std::string(tool) + ": " + std::string(decisionWord(d)));
}

// The result shape shared by the three write tools. Each helper below sets exactly one of
// executed, dryRun and blocked to true, and mode is the policy's mode as its raw value.
JSONValue outcome(std::string_view tool, bool executed, bool dryRun, bool blocked, const SafetyPolicy& policy,
                  std::string reason, JSONValue detail) {
    return JSONValue::Object{{"operation", tool},
                             {"executed", executed},
                             {"dryRun", dryRun},
                             {"blocked", blocked},
                             {"mode", rawValue(policy.mode())},
                             {"reason", std::move(reason)},
                             {"detail", std::move(detail)}};
}

ToolCallResult blockedOutcome(std::string_view tool, const SafetyPolicy& policy, const WriteDecision& d,
                              std::string_view readOnlyText) {
    // A read-only block reports the tool's own sentence. Any other block reports the decision's
    // reason. A blocked result always carries an empty detail.
    std::string reason = d.kind() == WriteDecision::Kind::blockedReadOnly ? std::string(readOnlyText) : d.reason();
    return ToolCallResult(outcome(tool, false, false, true, policy, std::move(reason), JSONValue::Object{}));
}

// The detail says what would have changed, so a dry run and a real run describe the same move.
ToolCallResult dryRunOutcome(std::string_view tool, const SafetyPolicy& policy, JSONValue::Object detail) {
    return ToolCallResult(
        outcome(tool, false, true, false, policy, "Dry-run: no change was made to the mailbox.", std::move(detail)));
}

ToolCallResult executedOutcome(std::string_view tool, const SafetyPolicy& policy, JSONValue::Object detail) {
    return ToolCallResult(outcome(tool, true, false, false, policy, "Executed.", std::move(detail)));
}

ToolCallResult executedMoveOutcome(std::string_view tool, const SafetyPolicy& policy, JSONValue::Object detail,
                                   MoveOutcome moved) {
    // Any outcome other than a real MOVE is reported as the copy fallback. That report adds a note
    // that the original is still in INBOX.
    if (moved == MoveOutcome::moved) {
        detail.emplace("method", "UID MOVE");
        return ToolCallResult(outcome(tool, true, false, false, policy, "Executed.", std::move(detail)));
    }
    detail.emplace("method", "COPY + flag \\Deleted (no EXPUNGE)");
    detail.emplace("note",
                   "The server does not support MOVE, so the message was copied to the target and the original was "
                   "flagged for deletion (not erased). The original stays in INBOX, marked for deletion, until a mail "
                   "client finalizes it.");
    return ToolCallResult(
        outcome(tool, true, false, false, policy, "Executed via the COPY + mark-deleted fallback.", std::move(detail)));
}

// Returned as a tool error rather than thrown, so the caller gets a readable result instead of an
// IMAP failure.
ToolCallResult noSuchMessage(std::uint32_t uid) {
    return ToolCallResult::error("No message with UID " + std::to_string(uid) + " in INBOX.");
}

// The copy fallback leaves the original in the INBOX flagged \Deleted, and COPY and MOVE both keep
// that flag: moving the original again would file a copy that the next expunge erases.
bool markedDeleted(const IMAPMessage& message) {
    for (const auto& flag : message.flags)
        if (text::equalsIgnoringCase(flag, "\\Deleted")) return true;
    return false;
}

ToolCallResult alreadyMarkedDeleted(std::uint32_t uid) {
    return ToolCallResult::error("Message UID " + std::to_string(uid) +
                                 " is already marked for deletion in INBOX; it was not moved.");
}

JSONValue::Object moveDetail(std::uint32_t uid, const std::string& to) {
    // The source is always INBOX, because every tool here works on INBOX only. The UID is widened
    // to 64 bits for the JSON integer.
    return JSONValue::Object{{"uid", static_cast<std::int64_t>(uid)}, {"from", "INBOX"}, {"to", to}};
}

bool isInbox(std::string_view name) {
    // Only the whole name counts, in any case: "inbox" and "Inbox" match, but "INBOX/Sub" does
    // not.
    return text::uppercased(name) == "INBOX";
}

}  // namespace

ToolCallResult MCPTools::moveMessage(const JSONValue& arguments) const {
    constexpr std::string_view tool = "move_message";
    const std::optional<std::uint32_t> uid = uidArg(arguments);
    if (!uid) return invalidUIDResult();
    std::string target;
    // A targetFolder that is not text is treated the same as a missing one.
    if (const std::optional<JSONValue> member = arguments["targetFolder"]) target = member->stringValue().value_or("");
    if (target.empty()) return ToolCallResult::error("Missing 'targetFolder'.");

    // The policy is rebuilt from the stored settings on every call, so a settings change applies
    // to the next call without a restart.
    const SafetyPolicy policy(configStore().load().safety);
    const std::optional<bool> dryRunRequest = requestedDryRun(arguments);
    // The decision is made before any connection is opened, so a blocked call never reaches the
    // server.
    const WriteDecision decision = policy.decide(WriteOperation::move, dryRunRequest);
    logDecision(tool, decision);
    if (decision.isBlocked())
        return blockedOutcome(tool, policy, decision, "Read-only mode is on; no message was moved.");
    // This runs after the policy check, so a blocked call reports the block rather than this
    // error. The resolved path is checked again inside, which catches another name that resolves
    // to INBOX.
    if (isInbox(target)) return ToolCallResult::error("Refusing to move a message to INBOX (it is already there).");

    const bool dryRun = decision.kind() == WriteDecision::Kind::dryRun;
    return withIMAP(dryRun, [&](IMAPClient& client, const AppConfig& session) {
        const std::vector<IMAPFolder> folders = client.listFolders();
        const std::optional<IMAPFolder> resolved = MailboxMapper::resolve(target, folders);
        // An unknown target is thrown as a folder-not-found IMAP error, not returned as a tool
        // error.
        if (!resolved) throw IMAPError::folderNotFound(target);
        if (isInbox(resolved->path)) return ToolCallResult::error("Refusing to move a message to INBOX.");

        // A move into the Trash folder is a trash: the user's allowTrash decides it, not allowMove.
        const std::optional<IMAPFolder> trash = MailboxMapper::trashFolder(folders);
        if (trash && trash->path == resolved->path) {
            // Only a block from the trash decision is used here. Whether to dry-run still follows
            // the move decision made above.
            const WriteDecision asTrash = policy.decide(WriteOperation::trash, dryRunRequest);
            if (asTrash.isBlocked()) {
                logDecision(tool, asTrash);
                return blockedOutcome(tool, policy, asTrash, "Read-only mode is on; no message was moved.");
            }
        }

        // The server answers MOVE, COPY and STORE of an unknown UID with OK, so look first.
        const std::optional<IMAPMessage> message = client.fetchMessage(*uid);
        if (!message) return noSuchMessage(*uid);
        // A message already flagged \Deleted is refused, for the reason given at markedDeleted.
        if (markedDeleted(*message)) return alreadyMarkedDeleted(*uid);
        JSONValue::Object detail = moveDetail(*uid, resolved->path);
        // The dry run returns only after the fetch, so it still reports a missing or
        // already-deleted message.
        if (dryRun) return dryRunOutcome(tool, policy, std::move(detail));
        // The stored fallback setting is passed to the client, and the client's return says
        // whether MOVE or the copy fallback was used.
        const MoveOutcome moved = client.move(*uid, resolved->path, session.safety.allowCopyMoveFallback);
        return executedMoveOutcome(tool, policy, std::move(detail), moved);
    });
}

// Follows the same steps as moveMessage, but the target is always the trash folder found in the
// server's folder list and only allowTrash is consulted.
ToolCallResult MCPTools::trashMessage(const JSONValue& arguments) const {
    constexpr std::string_view tool = "trash_message";
    const std::optional<std::uint32_t> uid = uidArg(arguments);
    if (!uid) return invalidUIDResult();

    const SafetyPolicy policy(configStore().load().safety);
    const WriteDecision decision = policy.decide(WriteOperation::trash, requestedDryRun(arguments));
    logDecision(tool, decision);
    if (decision.isBlocked())
        return blockedOutcome(tool, policy, decision, "Read-only mode is on; the message was not moved to Trash.");

    const bool dryRun = decision.kind() == WriteDecision::Kind::dryRun;
    return withIMAP(dryRun, [&](IMAPClient& client, const AppConfig& session) {
        const std::vector<IMAPFolder> folders = client.listFolders();
        const std::optional<IMAPFolder> trash = MailboxMapper::trashFolder(folders);
        // With no trash folder there is nothing to move into, so the call fails before the message
        // is fetched.
        if (!trash) throw IMAPError::folderNotFound("Trash");
        const std::optional<IMAPMessage> message = client.fetchMessage(*uid);
        if (!message) return noSuchMessage(*uid);
        if (markedDeleted(*message)) return alreadyMarkedDeleted(*uid);
        JSONValue::Object detail = moveDetail(*uid, trash->path);
        if (dryRun) return dryRunOutcome(tool, policy, std::move(detail));
        const MoveOutcome moved = client.move(*uid, trash->path, session.safety.allowCopyMoveFallback);
        return executedMoveOutcome(tool, policy, std::move(detail), moved);
    });
}

// Unlike the two move tools, this one does not refuse a message flagged \Deleted.
ToolCallResult MCPTools::markAsRead(const JSONValue& arguments) const {
    constexpr std::string_view tool = "mark_as_read";
    const std::optional<std::uint32_t> uid = uidArg(arguments);
    if (!uid) return invalidUIDResult();

    const SafetyPolicy policy(configStore().load().safety);
    const WriteDecision decision = policy.decide(WriteOperation::markRead, requestedDryRun(arguments));
    logDecision(tool, decision);
    if (decision.isBlocked())
        return blockedOutcome(tool, policy, decision, "Read-only mode is on; the message was not marked as read.");

    const bool dryRun = decision.kind() == WriteDecision::Kind::dryRun;
    return withIMAP(dryRun, [&](IMAPClient& client, const AppConfig&) {
        const std::optional<IMAPMessage> message = client.fetchMessage(*uid);
        if (!message) return noSuchMessage(*uid);
        // The subject is included so the client can confirm which message was, or would be,
        // marked.
        JSONValue::Object detail{{"uid", static_cast<std::int64_t>(*uid)},
                                 {"subject", JSONValue::of(message->envelope.subject)}};
        if (dryRun) return dryRunOutcome(tool, policy, std::move(detail));
        client.markRead(*uid);
        // Success is reported as soon as markRead returns; its result is not inspected.
        return executedOutcome(tool, policy, std::move(detail));
    });
}

}  // namespace mossgate
