#pragma once
// One logged line and its level.

#include "core/UUID.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace mossgate {

enum class LogLevel { debug, info, notice, error };

// "debug", "info", "notice", "error".
std::string_view rawValue(LogLevel level);

struct LogEntry {
    UUID id;
    std::chrono::system_clock::time_point date;
    LogLevel level = LogLevel::info;
    std::string category;  // the category's raw value: "app", "mcp", ...
    std::string message;
};

}  // namespace mossgate
