#pragma once
// Finds signs of sensitive security mail (one-time codes, verification and sign-in codes,
// password resets, security alerts; English and Japanese) in the subject, the sender and
// the start of the body. Immutable; use from any thread. No I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

struct RiskSignal {
    std::string category;  // e.g. "otp"
    std::string term;      // the keyword that matched, lower-cased
    std::string location;  // "subject", "from" or "body"
    bool operator==(const RiskSignal&) const = default;
};

struct RiskAssessment {
    std::vector<RiskSignal> signals;  // in the order found

    static RiskAssessment none() { return {}; }
    bool shouldBlockBody() const { return !signals.empty(); }
    // Distinct categories in the order of their first signal.
    std::vector<std::string> categories() const;
    // Empty with no signal; otherwise "Body withheld: looks like a sensitive security
    // message (<categories>). ..." .
    std::string reason() const;
    bool operator==(const RiskAssessment&) const = default;
};

class EmailRiskDetector {
  public:
    struct Keyword {
        std::string term;
        std::string category;
        bool wordBoundary = false;  // the term must stand as a whole word
    };

    static constexpr std::int64_t sharedBodyScanPrefix = 800;

    // The fixed table, in scan order.
    static const std::vector<Keyword>& defaultKeywords();
    // The detector both programs use (bodyScanPrefix 800).
    static const EmailRiskDetector& shared();

    explicit EmailRiskDetector(std::int64_t bodyScanPrefix = sharedBodyScanPrefix);

    const std::vector<Keyword>& keywords() const { return defaultKeywords(); }
    std::int64_t bodyScanPrefix() const { return bodyScanPrefix_; }

    // The scan limit under which every keyword that reaches into the first `shownChars`
    // user-perceived characters of a body lies wholly inside the scan: what is shown up to that
    // edge has been checked with every keyword that could touch it.
    static std::int64_t scanLimitCovering(std::int64_t shownChars);

    // Scans the subject, the sender and the first max(scanLimit, bodyScanPrefix)
    // user-perceived characters of the body. Never fails.
    RiskAssessment assess(std::optional<std::string_view> subject, std::optional<std::string_view> from,
                          std::optional<std::string_view> bodyPrefix = std::nullopt,
                          std::optional<std::int64_t> scanLimit = std::nullopt) const;

  private:
    std::int64_t bodyScanPrefix_;
};

}  // namespace mossgate
