#pragma once
// Keyword rules that give the client AI a hint of what kind of mail a message is and where
// it might go. Pure: no I/O, no state; the client makes every decision.

#include <optional>
#include <string>
#include <vector>

namespace mossgate::CleanupHeuristics {

struct Hint {
    std::string category;               // "receipt", "newsletter", "action_needed", "notification" or "unsure"
    std::optional<std::string> folder;  // suggested folder name, if any
    double confidence = 0;
    std::string reason;  // short English explanation for the client
};

// Tests subject and sender (lower-cased, plain substring tests) against fixed rules in order;
// a match outside `allowedCategories` turns into "unsure".
Hint hint(const std::optional<std::string>& subject, const std::optional<std::string>& from,
          const std::vector<std::string>& allowedCategories);

}  // namespace mossgate::CleanupHeuristics
