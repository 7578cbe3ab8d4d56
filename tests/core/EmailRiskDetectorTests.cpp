/*
 * Exercises the keyword-based detector that flags email subjects, senders and bodies that look
 * like security messages. assess takes optional subject, sender and body text plus an optional
 * body scan limit, and returns signals of category, lowercased matched term and location;
 * categories and reason summarize those signals, and shouldBlockBody is false with none and true
 * with a subject hit. The tests cover the keyword table, case-insensitive and word-boundary
 * matching, a body prefix counted in user-perceived characters, the scanLimitCovering helper, and
 * separate detector instances used at once from several threads.
 */
#include "core/EmailRiskDetector.hpp"
#include "core/Text.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <set>
#include <thread>

using namespace mossgate;

namespace {

// Every test here except those building their own instance uses this shared detector, whose
// default body prefix is 800 characters.
const EmailRiskDetector& detector() {
    return EmailRiskDetector::shared();
}

// Passes no sender and no body, so only subject matches come back.
std::vector<RiskSignal> subjectSignals(std::string_view subject) {
    return detector().assess(subject, std::nullopt).signals;
}

}  // namespace

TEST(EmailRiskDetector, KeywordTable) {
    const auto& keywords = EmailRiskDetector::defaultKeywords();
    // Count and positions are pinned: 28 entries over 8 categories, with entries 15 and 16 needing
    // word boundaries, so reordering or adding keywords changes these expectations.
    ASSERT_EQ(keywords.size(), 28u);
    EXPECT_EQ(keywords.front().term, "verification code");
    EXPECT_EQ(keywords[15].term, "OTP");
    EXPECT_TRUE(keywords[15].wordBoundary);
    EXPECT_TRUE(keywords[16].wordBoundary);
    std::set<std::string> categories;
    for (const auto& k : keywords) categories.insert(k.category);
    EXPECT_EQ(categories.size(), 8u);
    EXPECT_EQ(detector().bodyScanPrefix(), 800);
}

TEST(EmailRiskDetector, SubjectTerms) {
    struct Case {
        std::string subject;
        std::vector<RiskSignal> expected;
    } cases[] = {
        {"Your VeRiFiCaTiOn CoDe is 123456", {{"verification_code", "verification code", "subject"}}},
        {"OTP: 424242", {{"otp", "otp", "subject"}}},
        {"your otp.", {{"otp", "otp", "subject"}}},
        {"hotpot recipes", {}},
        {"otpauth://totp/x", {}},
        {"Enable 2FA now", {{"two_factor", "2fa", "subject"}}},
        {"2FAST", {}},
        {"2段階認証の設定", {{"two_factor", "2段階認証", "subject"}}},
        {"２段階認証の設定", {{"two_factor", "２段階認証", "subject"}}},
        {"【重要】認証コードのお知らせ", {{"verification_code", "認証コード", "subject"}}},
        {"パスワードの再設定", {{"password_reset", "パスワードの再設定", "subject"}}},
        {"OTPのお知らせ", {}},  // a letter follows: no word boundary
        {"Two-Factor and two factor",
         {{"two_factor", "two-factor", "subject"}, {"two_factor", "two factor", "subject"}}},
        {"security code, security code", {{"security_code", "security code", "subject"}}},
        {"Weekly newsletter", {}},
    };
    // Matching ignores case and reports the term lowercased; word-bounded terms do not match
    // inside hotpot, otpauth or 2FAST, nor before a letter even in Japanese text; full-width and
    // ASCII digit variants are separate terms; two distinct terms give two signals while a
    // repeated term gives one.
    for (const auto& c : cases) EXPECT_EQ(subjectSignals(c.subject), c.expected) << c.subject;
}

TEST(EmailRiskDetector, SenderAndLocationsInOrder) {
    // The second argument is the sender, reported with location from.
    const auto fromOnly = detector().assess(std::nullopt, "Acme Sign-In Code <no-reply@acme.test>");
    EXPECT_EQ(fromOnly.signals, (std::vector<RiskSignal>{{"login_code", "sign-in code", "from"}}));

    // Subject and body are separate locations, so the same term yields a signal in each while
    // categories lists otp once.
    const auto both = detector().assess("OTP inside", std::nullopt, "here is your OTP");
    EXPECT_EQ(both.signals, (std::vector<RiskSignal>{{"otp", "otp", "subject"}, {"otp", "otp", "body"}}));
    EXPECT_EQ(both.categories(), std::vector<std::string>{"otp"});

    const auto ordered = detector().assess("Security alert", std::nullopt, "Use this one-time password");
    // Categories follow first appearance, subject before body, and reason names them in that order
    // inside its fixed message.
    EXPECT_EQ(ordered.categories(), (std::vector<std::string>{"security_alert", "otp"}));
    EXPECT_EQ(ordered.reason(),
              "Body withheld: looks like a sensitive security message (security_alert, otp). OTP / verification-code / "
              "password-reset / security-alert content is never returned by this bridge.");
}

TEST(EmailRiskDetector, NothingGivesNone) {
    // Absent, empty and harmless inputs all equal RiskAssessment::none, do not block and give an
    // empty reason.
    for (const auto& a : {detector().assess(std::nullopt, std::nullopt, std::nullopt), detector().assess("", "", ""),
                          detector().assess("Lunch?", "Bob", "See you")}) {
        EXPECT_EQ(a, RiskAssessment::none());
        EXPECT_FALSE(a.shouldBlockBody());
        EXPECT_EQ(a.reason(), "");
    }
    const auto one = detector().assess("verification code", std::nullopt);
    EXPECT_TRUE(one.shouldBlockBody());
    EXPECT_EQ(one.reason(),
              "Body withheld: looks like a sensitive security message (verification_code). OTP / verification-code / "
              "password-reset / security-alert content is never returned by this bridge.");
}

TEST(EmailRiskDetector, BodyScanCountsUserPerceivedCharacters) {
    // 899 characters of three code points each, then the keyword from character 900 on.
    std::string filler;
    // Counting bytes or code points would reach the keyword far sooner than counting
    // user-perceived characters, so only a character count keeps it beyond the shorter limits
    // below.
    for (int i = 0; i < 899; ++i) filler += "e\xCC\x81\xCC\xA3";  // e + two combining marks
    const std::string body = filler + " security code";
    const RiskSignal hit{"security_code", "security code", "body"};

    // The default 800-character prefix and an explicit 200 both stop inside the filler.
    EXPECT_TRUE(detector().assess(std::nullopt, std::nullopt, body).signals.empty());
    EXPECT_TRUE(detector().assess(std::nullopt, std::nullopt, body, 200).signals.empty());
    // The 899 filler characters plus the space make 900, so a limit of 905 keeps only "secur" of
    // the term, and a partial term does not match.
    EXPECT_TRUE(detector().assess(std::nullopt, std::nullopt, body, 905).signals.empty()) << "cut inside the term";
    EXPECT_EQ(detector().assess(std::nullopt, std::nullopt, body, 1000).signals, std::vector<RiskSignal>{hit});
    // A detector built with 2000 uses it as its default prefix, which covers the whole
    // 913-character body; with a limit of -1 the same detector still finds the term.
    EXPECT_EQ(EmailRiskDetector(2000).assess(std::nullopt, std::nullopt, body).signals, std::vector<RiskSignal>{hit});
    EXPECT_TRUE(EmailRiskDetector(2000).assess(std::nullopt, std::nullopt, body, -1).signals.size() == 1);

    // Invalid bytes do not shift the cut.
    std::string broken;
    for (int i = 0; i < 790; ++i) broken += "\xFF";
    // If each invalid byte counts as one character, "otp" ends at 793, inside the 800 prefix; the
    // 20 spaces in the next case push its start to 811, beyond it.
    EXPECT_EQ(detector().assess(std::nullopt, std::nullopt, broken + "otp").signals.size(), 1u);
    EXPECT_TRUE(detector().assess(std::nullopt, std::nullopt, broken + std::string(20, ' ') + "otp").signals.empty());
}

// A window of shown text may end inside a keyword; the covering limit still finds every keyword,
// cut wherever, and the plain window length does not.
TEST(EmailRiskDetector, CoveringScanLimitFindsAKeywordCutByTheWindow) {
    constexpr std::int64_t shown = 1000;
    for (const auto& keyword : EmailRiskDetector::defaultKeywords()) {
        const std::string term = text::lowercased(keyword.term);
        // The term's length in characters, the unit the scan limit uses.
        const auto length = static_cast<std::int64_t>(text::characterCount(term));
        for (std::int64_t inside = 1; inside < length; ++inside) {
            // Worked example: for "otp" with inside 1, the body has 998 x, a space at 999 and the
            // term from 1000, so a 1000-character window holds only its first letter.
            const std::string body = std::string(std::size_t(shown - inside - 1), 'x') + " " + keyword.term + " 1";
            const RiskSignal hit{keyword.category, term, "body"};
            const auto covered =
                detector().assess(std::nullopt, std::nullopt, body, EmailRiskDetector::scanLimitCovering(shown));
            EXPECT_EQ(covered.signals, std::vector<RiskSignal>{hit}) << term << " cut after " << inside;
            EXPECT_TRUE(detector().assess(std::nullopt, std::nullopt, body, shown).signals.empty()) << term;
        }
    }
    // At the int64 maximum the widened limit stays at the maximum rather than wrapping.
    EXPECT_EQ(EmailRiskDetector::scanLimitCovering(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
}

TEST(EmailRiskDetector, SharedPatternsAreSafeAcrossThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> hits = 0;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // Each thread builds its own detector, so any state common to instances is used
            // concurrently; all 8 × 200 assessments must find both 2FA and OTP.
            EmailRiskDetector own;
            for (int i = 0; i < 200; ++i)
                if (own.assess("Your 2FA and OTP", std::nullopt).signals.size() == 2) ++hits;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(hits.load(), 8 * 200);
}
