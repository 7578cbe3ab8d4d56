#pragma once
// The user's safety settings, stored inside the configuration file. A value-initialised
// `SafetySettings{}` holds the defaults.

#include <cstdint>

namespace mossgate {

struct SafetySettings {
    bool readOnly = true;
    std::int64_t maxFetch = 50;
    bool allowTrash = false;
    bool allowMove = true;
    bool allowMarkRead = true;
    std::int64_t maxBodyChars = 4000;
    std::int64_t maxMessagesPerCall = 20;
    bool blockAuthCodeBodies = true;
    bool allowCopyMoveFallback = false;

    static SafetySettings defaults() { return {}; }
    bool operator==(const SafetySettings&) const = default;
};

}  // namespace mossgate
