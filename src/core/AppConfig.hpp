#pragma once
// The persisted configuration shared by the setup app and the helper. A value-initialised
// `AppConfig{}` equals `AppConfig::empty()`.

#include "core/AppLanguage.hpp"
#include "core/MossgateConstants.hpp"
#include "core/SafetySettings.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace mossgate {

struct AppConfig {
    std::string email;
    std::string imapHost{MossgateConstants::defaultIMAPHost};
    std::int64_t imapPort = MossgateConstants::defaultIMAPPort;
    SafetySettings safety;
    std::int64_t httpPort = MossgateConstants::defaultHTTPPort;
    // Stored to the whole second; sub-second parts are dropped on save.
    std::optional<std::chrono::system_clock::time_point> lastConnectionTestDate;
    std::optional<bool> lastConnectionTestSuccess;
    std::optional<AppLanguage> language;

    static AppConfig empty() { return {}; }
    // An address of blanks counts as configured.
    bool isConfigured() const { return !email.empty(); }
    bool operator==(const AppConfig&) const = default;
};

}  // namespace mossgate
