/*
 * Scans a message's subject, sender and body start for the fixed keyword table and reports each
 * hit as a RiskSignal, which RiskAssessment turns into a category list and a withholding reason.
 * Keywords are lower-cased once into a process-wide list that points back into the static table.
 * Terms flagged wordBoundary are matched through ICU regexes compiled lazily into a shared cache,
 * and all other terms by plain substring search on the lower-cased text. scanLimitCovering and
 * assess together decide how much of the body is scanned.
 */
#include "core/EmailRiskDetector.hpp"

#include "core/Text.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace mossgate {

// Linear search keeps the first-seen order and drops repeats, so signals otp, two_factor, otp give
// "otp, two_factor".
std::vector<std::string> RiskAssessment::categories() const {
    std::vector<std::string> out;
    for (const RiskSignal& signal : signals)
        if (std::find(out.begin(), out.end(), signal.category) == out.end()) out.push_back(signal.category);
    return out;
}

// No signal means an empty reason. This matches shouldBlockBody being false for an empty signal
// list.
std::string RiskAssessment::reason() const {
    if (signals.empty()) return {};
    std::string joined;
    for (const std::string& category : categories()) {
        if (!joined.empty()) joined += ", ";
        joined += category;
    }
    return "Body withheld: looks like a sensitive security message (" + joined + "). " +
           "OTP / verification-code / password-reset / security-alert content is never returned by this bridge.";
}

const std::vector<EmailRiskDetector::Keyword>& EmailRiskDetector::defaultKeywords() {
    static const std::vector<Keyword> keywords{
        {"verification code", "verification_code", false},
        {"confirmation code", "verification_code", false},
        {"one-time password", "otp", false},
        {"one time password", "otp", false},
        {"two-factor", "two_factor", false},
        {"two factor", "two_factor", false},
        {"password reset", "password_reset", false},
        {"reset your password", "password_reset", false},
        {"security code", "security_code", false},
        {"sign-in code", "login_code", false},
        {"sign in code", "login_code", false},
        {"login code", "login_code", false},
        {"recovery code", "recovery_code", false},
        {"security alert", "security_alert", false},
        {"security warning", "security_alert", false},
        {"OTP", "otp", true},
        {"2FA", "two_factor", true},
        {"認証コード", "verification_code", false},
        {"確認コード", "verification_code", false},
        {"ワンタイムパスワード", "otp", false},
        {"パスワードリセット", "password_reset", false},
        {"パスワードの再設定", "password_reset", false},
        {"セキュリティコード", "security_code", false},
        {"ログインコード", "login_code", false},
        {"二要素認証", "two_factor", false},
        {"2段階認証", "two_factor", false},
        {"２段階認証", "two_factor", false},  // full-width digit: lower-casing does not fold it
        {"セキュリティ警告", "security_alert", false},
    };
    return keywords;
}

// A function-local static, so it is built once, on first use, without a data race.
const EmailRiskDetector& EmailRiskDetector::shared() {
    static const EmailRiskDetector detector(sharedBodyScanPrefix);
    return detector;
}

EmailRiskDetector::EmailRiskDetector(std::int64_t bodyScanPrefix) : bodyScanPrefix_(bodyScanPrefix) {}

namespace {

// Compiled whole-word patterns, keyed by the lower-cased term. Entries are never removed;
// the lock covers look-up and compilation only, matching runs outside it.
class WordRegexCache {
  public:
    // Returned pointers stay valid for the process because map entries are never erased and each
    // pattern lives behind its own unique_ptr.
    const icu::RegexPattern* pattern(const std::string& term) {
        std::lock_guard guard(lock_);
        if (auto it = cache_.find(term); it != cache_.end()) return it->second.get();
        std::string source = "\\b";
        for (char c : term) {
            // Regex metacharacters are escaped so the term is matched literally, and the
            // surrounding \b makes "otp" miss inside "footprint".
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) source += '\\';
            source += c;
        }
        source += "\\b";
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(source), UREGEX_CASE_INSENSITIVE, parseError, status));
        // A failed compile is not cached, so the next call tries again. The null result makes scan
        // fall back to a substring search.
        if (U_FAILURE(status) || !compiled) return nullptr;
        return cache_.emplace(term, std::move(compiled)).first->second.get();
    }

  private:
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<icu::RegexPattern>> cache_;
};

WordRegexCache& wordRegexCache() {
    static WordRegexCache cache;
    return cache;
}

struct LoweredKeyword {
    std::string term;
    const EmailRiskDetector::Keyword* keyword;
};

const std::vector<LoweredKeyword>& loweredKeywords() {
    // The lower-cased term is what is matched and what a RiskSignal records, so "OTP" appears as
    // "otp". The pointer into defaultKeywords stays valid because that vector is static and never
    // changes.
    static const std::vector<LoweredKeyword> lowered = [] {
        std::vector<LoweredKeyword> out;
        for (const auto& keyword : EmailRiskDetector::defaultKeywords())
            out.push_back({text::lowercased(keyword.term), &keyword});
        return out;
    }();
    return lowered;
}

// Any ICU error counts as no match rather than a failure, which keeps assess from ever failing.
bool containsWord(const icu::RegexPattern& pattern, const icu::UnicodeString& haystack) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(haystack, status));
    if (U_FAILURE(status) || !matcher) return false;
    const bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

void scan(std::optional<std::string_view> input, std::string_view location, std::vector<RiskSignal>& signals) {
    if (!input || input->empty()) return;
    const std::string lowered = text::lowercased(*input);
    // The UTF-16 copy is made only when a whole-word term is reached, and at most once per scanned
    // field.
    std::optional<icu::UnicodeString> unicode;  // built once, for the whole-word terms
    for (const LoweredKeyword& entry : loweredKeywords()) {
        bool matched = false;
        const icu::RegexPattern* pattern = entry.keyword->wordBoundary ? wordRegexCache().pattern(entry.term) : nullptr;
        if (pattern) {
            if (!unicode) unicode = icu::UnicodeString::fromUTF8(lowered);
            matched = containsWord(*pattern, *unicode);
        } else {
            matched = lowered.find(entry.term) != std::string::npos;
        }
        if (!matched) continue;
        RiskSignal signal{entry.keyword->category, entry.term, std::string(location)};
        // A signal repeats only when category, term or location differ. The same term in subject
        // and body therefore gives two signals, but the same term twice in one field gives one.
        if (std::find(signals.begin(), signals.end(), signal) == signals.end()) signals.push_back(std::move(signal));
    }
}

}  // namespace

std::int64_t EmailRiskDetector::scanLimitCovering(std::int64_t shownChars) {
    // The longest term in characters. In the current table that is "reset your password", 19, so
    // shownChars 500 gives 519 and any keyword starting before character 500 lies fully inside the
    // scan.
    static const std::int64_t longest = [] {
        std::size_t n = 0;
        for (const LoweredKeyword& entry : loweredKeywords()) n = std::max(n, text::characterCount(entry.term));
        return static_cast<std::int64_t>(n);
    }();
    // Negative input counts as 0. The sum saturates at the 64-bit maximum instead of overflowing.
    const std::int64_t shown = std::max<std::int64_t>(shownChars, 0);
    return shown > std::numeric_limits<std::int64_t>::max() - longest ? std::numeric_limits<std::int64_t>::max()
                                                                      : shown + longest;
}

RiskAssessment EmailRiskDetector::assess(std::optional<std::string_view> subject, std::optional<std::string_view> from,
                                         std::optional<std::string_view> bodyPrefix,
                                         std::optional<std::int64_t> scanLimit) const {
    RiskAssessment assessment;
    scan(subject, "subject", assessment.signals);
    scan(from, "from", assessment.signals);
    if (bodyPrefix) {
        // scanLimit can only widen the scan, never shrink it below bodyScanPrefix_. A detector
        // built with a prefix of 0 or less, given no larger limit, skips the body.
        const std::int64_t n = std::max(scanLimit.value_or(bodyScanPrefix_), bodyScanPrefix_);
        if (n > 0) {
            // Cut valid UTF-8 only, so the cut falls between whole characters of this text.
            const std::string repaired = text::isValidUTF8(*bodyPrefix) ? std::string() : text::decodeUTF8(*bodyPrefix);
            // For valid input, repaired stays empty and the original bytes are used without a
            // copy.
            const std::string_view body = repaired.empty() ? *bodyPrefix : std::string_view(repaired);
            // prefixLength converts the character count n into a byte length for the cut.
            scan(body.substr(0, text::prefixLength(body, static_cast<std::size_t>(n))), "body", assessment.signals);
        }
    }
    return assessment;
}

}  // namespace mossgate
