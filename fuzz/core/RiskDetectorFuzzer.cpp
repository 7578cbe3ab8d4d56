// Any bytes as subject, sender and body (split at the first two NULs): the detector and
// the redaction never crash and every signal names a known location.

#include "core/AppLogger.hpp"
#include "core/EmailRiskDetector.hpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        const auto nul = rest.find('\0');
        parts[i] = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    parts[2] = rest;
    const auto limit = static_cast<std::int64_t>(size % 1200);
    const auto assessment = mossgate::EmailRiskDetector::shared().assess(parts[0], parts[1], parts[2], limit);
    for (const auto& signal : assessment.signals)
        if (signal.location != "subject" && signal.location != "from" && signal.location != "body") std::abort();
    if (assessment.shouldBlockBody() == assessment.reason().empty()) std::abort();
    (void)mossgate::AppLogger::redact(parts[0]);
    return 0;
}
