/*
 * Works out the policy's write decisions and limits from `settings` afresh on every call, and
 * names the safety modes and write operations.
 */
#include "core/SafetyPolicy.hpp"

#include "core/MossgateConstants.hpp"

#include <algorithm>

namespace mossgate {

std::string_view rawValue(SafetyMode mode) {
    return mode == SafetyMode::readOnly ? "read-only" : "write-enabled";
}

std::string_view rawValue(WriteOperation operation) {
    switch (operation) {
        case WriteOperation::move:
            return "move";
        case WriteOperation::markRead:
            return "markRead";
        case WriteOperation::trash:
            return "trash";
    }
    return "move";
}

SafetyMode SafetyPolicy::mode() const {
    return settings.readOnly ? SafetyMode::readOnly : SafetyMode::writeEnabled;
}

WriteDecision SafetyPolicy::decide(WriteOperation operation, std::optional<bool> requestedDryRun) const {
    // Read-only wins over every per-operation switch, so even an allowed move is blocked while
    // readOnly is set.
    if (settings.readOnly) return WriteDecision::blockedReadOnly();
    switch (operation) {
        case WriteOperation::move:
            if (!settings.allowMove)
                return WriteDecision::blockedDisabled("Folder moves are disabled in Safety settings.");
            break;
        case WriteOperation::markRead:
            if (!settings.allowMarkRead)
                return WriteDecision::blockedDisabled("Mark-as-read is disabled in Safety settings.");
            break;
        case WriteOperation::trash:
            if (!settings.allowTrash) return WriteDecision::blockedDisabled("Trash is disabled in Safety settings.");
            break;
    }
    // An absent dry-run request means execute, and only an explicit true simulates, once every
    // block above has passed.
    return requestedDryRun.value_or(false) ? WriteDecision::dryRun() : WriteDecision::execute();
}

std::int64_t SafetyPolicy::clampLimit(std::optional<std::int64_t> requested, std::int64_t hardMax) const {
    // With the default settings, a request of 80 against hardMax 100 gives min(80, 100, 50, 20) =
    // 20.
    const std::int64_t limit = std::min({requested.value_or(MossgateConstants::searchLimitDefault), hardMax,
                                         settings.maxFetch, settings.maxMessagesPerCall});
    // Without this floor, a request of 0 or less would reach the caller as a non-positive limit.
    return std::max<std::int64_t>(limit, 1);
}

std::int64_t SafetyPolicy::clampBodyChars(std::optional<std::int64_t> requested) const {
    const std::int64_t cap = std::min(settings.maxBodyChars, MossgateConstants::bodyHardMaxChars);
    // With maxBodyChars 4000, a request of 9000 gives 4000 and a request of -5 gives 1.
    return std::max<std::int64_t>(requested ? std::min(*requested, cap) : cap, 1);
}

}  // namespace mossgate
