/*
 * Checks CleanupHeuristics::hint, which suggests a category, folder, confidence and reason from a
 * subject and sender, either of which may be absent. One table walks its rules in priority order;
 * another test checks how the caller's allowed category list turns a match into "unsure". Subject
 * matching ignores letter case and covers non-ASCII subjects, while the allowed list is compared
 * exactly.
 */
#include "mcp/tools/CleanupHeuristics.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Every category the rules can produce, so no row of the rules table is cut down by the list.
const std::vector<std::string> kDefaults = {"action_needed", "receipt", "newsletter",        "notification",
                                            "personal",      "work",    "archive_candidate", "unsure"};
// The reason given when no rule matches.
const std::string kNoSignal = "No strong heuristic signal; let the client AI decide.";

// The reason given when a rule matched but its category is not in the caller's list; the text
// names the suggested category.
std::string notAllowed(const std::string& category) {
    return "Heuristic suggested \xE2\x80\x98" + category + "\xE2\x80\x99 but it isn't in the requested category list.";
}

}  // namespace

// Each category comes with a fixed confidence and folder: receipt 0.5 with Receipts, action_needed
// 0.45 with none, newsletter and notification 0.4 with their folders, and unsure 0.2. The first
// row holds both "invoice" and "urgent" and yields receipt, so the receipt rule comes first.
TEST(CleanupHeuristics, RulesInOrder) {
    struct Case {
        std::optional<std::string> subject, from;
        std::string category;
        std::optional<std::string> folder;
        double confidence;
        std::string reason;
    } cases[] = {
        {"Your Invoice - URGENT", "billing@shop.example", "receipt", "Receipts", 0.5,
         "Subject looks transactional (receipt/invoice/order)."},
        {"Re: our correspondence", "bob@example.com", "action_needed", std::nullopt, 0.45,
         "Subject signals an action is requested."},
        {"The Monthly DIGEST", "bob@example.com", "newsletter", "Newsletters", 0.4, "Looks like a bulk newsletter."},
        {"Hello", "Acme <news@acme.example>", "newsletter", "Newsletters", 0.4, "Looks like a bulk newsletter."},
        {"Hello", "Bank Alerts <info@bank.example>", "notification", "Notifications", 0.4,
         "Sender address looks automated/no-reply."},
        {"Hello", "NoReply@service.example", "notification", "Notifications", 0.4,
         "Sender address looks automated/no-reply."},
        // Newsletter beats action_needed, action_needed beats a no-reply sender.
        {"Urgent: unsubscribe now", "x@example.com", "newsletter", "Newsletters", 0.4, "Looks like a bulk newsletter."},
        {"Action required", "no-reply@example.com", "action_needed", std::nullopt, 0.45,
         "Subject signals an action is requested."},
        {"ご注文ありがとうございます", std::nullopt, "receipt", "Receipts", 0.5,
         "Subject looks transactional (receipt/invoice/order)."},
        {"至急ご確認ください", std::nullopt, "action_needed", std::nullopt, 0.45,
         "Subject signals an action is requested."},
        {"今週のメルマガ", std::nullopt, "newsletter", "Newsletters", 0.4, "Looks like a bulk newsletter."},
        {"Lunch on Friday?", "Alice <alice@example.com>", "unsure", std::nullopt, 0.2, kNoSignal},
        {std::nullopt, std::nullopt, "unsure", std::nullopt, 0.2, kNoSignal},
    };
    for (const auto& c : cases) {
        auto h = CleanupHeuristics::hint(c.subject, c.from, kDefaults);
        SCOPED_TRACE(c.subject.value_or("<none>"));
        EXPECT_EQ(h.category, c.category);
        EXPECT_EQ(h.folder, c.folder);
        EXPECT_DOUBLE_EQ(h.confidence, c.confidence);
        EXPECT_EQ(h.reason, c.reason);
    }
}

// A match outside the list gives the no-match values (unsure, no folder, 0.2) but a reason that
// names the suggested category.
TEST(CleanupHeuristics, CategoryOutsideTheAllowedList) {
    auto h = CleanupHeuristics::hint("Payment receipt", "shop@example.com", {"newsletter"});
    EXPECT_EQ(h.category, "unsure");
    EXPECT_EQ(h.folder, std::nullopt);
    EXPECT_DOUBLE_EQ(h.confidence, 0.2);
    EXPECT_EQ(h.reason, notAllowed("receipt"));

    // An empty list turns every match into the not-allowed answer ...
    EXPECT_EQ(CleanupHeuristics::hint("Weekly digest", std::nullopt, {}).reason, notAllowed("newsletter"));
    // ... and leaves the no-match answer alone, also without "unsure" in the list.
    auto none = CleanupHeuristics::hint(std::nullopt, std::nullopt, {});
    EXPECT_EQ(none.category, "unsure");
    EXPECT_EQ(none.reason, kNoSignal);

    // Exact texts only: the allowed list is not lower-cased.
    EXPECT_EQ(CleanupHeuristics::hint("invoice", std::nullopt, {"Receipt"}).category, "unsure");
    EXPECT_EQ(CleanupHeuristics::hint("invoice", std::nullopt, {"receipt"}).category, "receipt");
}
