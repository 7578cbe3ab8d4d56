#pragma once
// Turns the safety settings into answers: whether a write operation is blocked, simulated
// or carried out, and how many messages or body characters one call may use. No I/O.

#include "core/SafetySettings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mossgate {

enum class SafetyMode { readOnly, writeEnabled };
// "read-only", "write-enabled".
std::string_view rawValue(SafetyMode mode);

enum class WriteOperation { move, markRead, trash };
// "move", "markRead", "trash".
std::string_view rawValue(WriteOperation operation);

class WriteDecision {
  public:
    enum class Kind { blockedDisabled, blockedReadOnly, dryRun, execute };

    static WriteDecision blockedDisabled(std::string reason) { return {Kind::blockedDisabled, std::move(reason)}; }
    static WriteDecision blockedReadOnly() { return {Kind::blockedReadOnly, {}}; }
    static WriteDecision dryRun() { return {Kind::dryRun, {}}; }
    static WriteDecision execute() { return {Kind::execute, {}}; }

    Kind kind() const { return kind_; }
    // The text to show for blockedDisabled; empty otherwise.
    const std::string& reason() const { return reason_; }
    bool executes() const { return kind_ == Kind::execute; }
    bool isBlocked() const { return kind_ == Kind::blockedDisabled || kind_ == Kind::blockedReadOnly; }
    bool operator==(const WriteDecision&) const = default;

  private:
    WriteDecision(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    std::string reason_;
};

struct SafetyPolicy {
    SafetySettings settings;

    explicit SafetyPolicy(SafetySettings s) : settings(s) {}

    SafetyMode mode() const;
    // Read-only first, then a switched-off operation, then the dry-run request.
    WriteDecision decide(WriteOperation operation, std::optional<bool> requestedDryRun) const;
    // The request (20 when absent) lowered to hardMax, maxFetch and maxMessagesPerCall,
    // and at least 1.
    std::int64_t clampLimit(std::optional<std::int64_t> requested, std::int64_t hardMax) const;
    // The request lowered to min(maxBodyChars, 10000), or that cap with no request; at
    // least 1 either way, so a hand-edited cap below 1 never becomes a length.
    std::int64_t clampBodyChars(std::optional<std::int64_t> requested) const;
};

}  // namespace mossgate
