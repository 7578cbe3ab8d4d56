/*
 * Checks how SafetyPolicy turns SafetySettings into a write decision, a mode name, a clamped
 * message limit and a clamped body length. Each case builds a fresh policy from its settings and
 * compares the result with the expected value.
 */
#include "core/MossgateConstants.hpp"
#include "core/SafetyPolicy.hpp"

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Default settings are read-only (see the Mode test), so only readOnly is flipped here.
SafetySettings writable() {
    SafetySettings s;
    s.readOnly = false;
    return s;
}

}  // namespace

// Read-only blocks every operation whatever dryRun says. Next, an operation's own switch blocks it
// with a message. Then dryRun true gives dryRun, and false or absent executes. Trash stays off in
// writable settings, and the move switch does not affect markRead.
TEST(SafetyPolicy, DecisionPrecedence) {
    SafetySettings readOnlyNoMove;
    readOnlyNoMove.allowMove = false;
    SafetySettings noMove = writable(), noMarkRead = writable(), withTrash = writable();
    noMove.allowMove = false;
    noMarkRead.allowMarkRead = false;
    withTrash.allowTrash = true;

    const auto trashOff = WriteDecision::blockedDisabled("Trash is disabled in Safety settings.");
    struct Case {
        SafetySettings settings;
        WriteOperation operation;
        std::optional<bool> dryRun;
        WriteDecision expected;
    } cases[] = {
        {readOnlyNoMove, WriteOperation::move, std::nullopt, WriteDecision::blockedReadOnly()},
        {SafetySettings{}, WriteOperation::markRead, true, WriteDecision::blockedReadOnly()},
        {writable(), WriteOperation::trash, true, trashOff},
        {noMove, WriteOperation::move, false,
         WriteDecision::blockedDisabled("Folder moves are disabled in Safety settings.")},
        {noMarkRead, WriteOperation::markRead, std::nullopt,
         WriteDecision::blockedDisabled("Mark-as-read is disabled in Safety settings.")},
        {noMove, WriteOperation::markRead, std::nullopt, WriteDecision::execute()},
        {writable(), WriteOperation::move, std::nullopt, WriteDecision::execute()},
        {writable(), WriteOperation::move, false, WriteDecision::execute()},
        {writable(), WriteOperation::move, true, WriteDecision::dryRun()},
        {withTrash, WriteOperation::trash, true, WriteDecision::dryRun()},
        {withTrash, WriteOperation::trash, std::nullopt, WriteDecision::execute()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafetyPolicy(c.settings).decide(c.operation, c.dryRun), c.expected)
            << rawValue(c.operation) << " dryRun=" << (c.dryRun ? int(*c.dryRun) : -1);

    EXPECT_TRUE(WriteDecision::execute().executes());
    EXPECT_FALSE(WriteDecision::dryRun().executes());
    EXPECT_FALSE(WriteDecision::dryRun().isBlocked());
    EXPECT_TRUE(WriteDecision::blockedReadOnly().isBlocked());
    EXPECT_TRUE(trashOff.isBlocked());
    EXPECT_NE(trashOff, WriteDecision::blockedDisabled("other"));
}

TEST(SafetyPolicy, Mode) {
    EXPECT_EQ(SafetyPolicy(SafetySettings{}).mode(), SafetyMode::readOnly);
    EXPECT_EQ(rawValue(SafetyPolicy(SafetySettings{}).mode()), "read-only");
    EXPECT_EQ(rawValue(SafetyPolicy(writable()).mode()), "write-enabled");
    EXPECT_EQ(rawValue(WriteOperation::markRead), "markRead");
}

// In these cases the result is the request, or 20 when absent, capped by the smaller of maxFetch,
// maxMessagesPerCall and the search maximum, and never below 1. For example, 50/200 with a request
// of 500 gives 50, and 0 as maxFetch gives 1.
TEST(SafetyPolicy, ClampLimit) {
    struct Case {
        std::int64_t maxFetch, maxMessagesPerCall;
        std::optional<std::int64_t> requested;
        std::int64_t expected;
    } cases[] = {
        {50, 20, std::nullopt, 20},
        {50, 20, 5, 5},
        {50, 20, 500, 20},
        {50, 200, 500, 50},
        {500, 500, 500, 100},
        {50, 20, 0, 1},
        {50, 20, -7, 1},
        {0, 20, std::nullopt, 1},
        {50, -3, 10, 1},
        {500, 500, std::nullopt, 20},
    };
    for (const auto& c : cases) {
        SafetySettings s;
        s.maxFetch = c.maxFetch;
        s.maxMessagesPerCall = c.maxMessagesPerCall;
        EXPECT_EQ(SafetyPolicy(s).clampLimit(c.requested, MossgateConstants::searchLimitMax), c.expected)
            << c.maxFetch << "/" << c.maxMessagesPerCall << " req " << c.requested.value_or(-999);
    }
}

// An absent request takes maxBodyChars, and the result is capped at 10000, so 25000 gives 10000.
// The floor is 1, so a setting of -40 gives 1 even for a request of 300.
TEST(SafetyPolicy, ClampBodyCharsNeverGivesALengthBelowOne) {
    struct Case {
        std::int64_t maxBodyChars;
        std::optional<std::int64_t> requested;
        std::int64_t expected;
    } cases[] = {
        {4000, std::nullopt, 4000},
        {4000, 20000, 4000},
        {4000, 500, 500},
        {4000, 0, 1},
        {4000, -5, 1},
        {25000, std::nullopt, 10000},
        {25000, 12000, 10000},
        {0, std::nullopt, 1},
        {-40, std::nullopt, 1},
        {-40, 300, 1},
    };
    for (const auto& c : cases) {
        SafetySettings s;
        s.maxBodyChars = c.maxBodyChars;
        EXPECT_EQ(SafetyPolicy(s).clampBodyChars(c.requested), c.expected)
            << c.maxBodyChars << " req " << c.requested.value_or(-999);
    }
}
