/*
 * Suggests a mail category from fixed keyword rules, given a message's subject and sender.
 * ruleMatch tries the receipt, newsletter, action-needed and notification rules in that order and
 * stops at the first hit. hint lower-cases both inputs, runs the rules and keeps the match only if
 * its category is in the caller's list. Otherwise it answers "unsure" at confidence 0.2.
 */
#include "mcp/tools/CleanupHeuristics.hpp"

#include "core/Text.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace mossgate::CleanupHeuristics {

namespace {

// True when any needle occurs as a plain substring of haystack. The check is case-sensitive, so
// callers pass lower-cased text.
bool containsAny(const std::string& haystack, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [&](std::string_view n) { return haystack.find(n) != std::string::npos; });
}

// Rule order settles overlaps: the subject "your order newsletter" is a "receipt", because the
// first rule wins. The English needles are all lower case, so they only match the lower-cased s
// and f.
std::optional<Hint> ruleMatch(const std::string& s, const std::string& f) {
    if (containsAny(s, {"receipt", "invoice", "your order", "order confirmation", "payment", "領収", "請求", "注文",
                        "ご注文", "お支払い"})) {
        return Hint{"receipt", "Receipts", 0.5, "Subject looks transactional (receipt/invoice/order)."};
    }
    // This is the only rule that tests both the subject and the sender.
    if (containsAny(s,
                    {"newsletter", "unsubscribe", "weekly digest", "digest", "メルマガ", "配信", "ニュースレター"}) ||
        containsAny(f, {"newsletter", "news@"})) {
        return Hint{"newsletter", "Newsletters", 0.4, "Looks like a bulk newsletter."};
    }
    if (containsAny(s, {"action required", "action needed", "urgent", "respond", "重要", "至急", "ご対応", "要対応"})) {
        return Hint{"action_needed", std::nullopt, 0.45, "Subject signals an action is requested."};
    }
    // The sender-only rule comes last, so a no-reply sender with an invoice subject is still a
    // receipt.
    if (containsAny(f, {"noreply", "no-reply", "do-not-reply", "donotreply", "notification", "notifications", "alert",
                        "mailer-daemon"})) {
        return Hint{"notification", "Notifications", 0.4, "Sender address looks automated/no-reply."};
    }
    return std::nullopt;
}

}  // namespace

Hint hint(const std::optional<std::string>& subject, const std::optional<std::string>& from,
          const std::vector<std::string>& allowedCategories) {
    // A missing subject or sender becomes an empty string, which contains no needle and so matches
    // nothing.
    const std::string s = text::lowercased(subject.value_or(""));
    const std::string f = text::lowercased(from.value_or(""));
    auto candidate = ruleMatch(s, f);
    if (!candidate) {
        return Hint{"unsure", std::nullopt, 0.2, "No strong heuristic signal; let the client AI decide."};
    }
    // The category is compared as an exact string. An empty allowedCategories therefore turns
    // every match into "unsure".
    if (std::find(allowedCategories.begin(), allowedCategories.end(), candidate->category) != allowedCategories.end()) {
        return *candidate;
    }
    return Hint{
        "unsure", std::nullopt, 0.2,
        "Heuristic suggested \u2018" + candidate->category + "\u2019 but it isn't in the requested category list."};
}

}  // namespace mossgate::CleanupHeuristics
