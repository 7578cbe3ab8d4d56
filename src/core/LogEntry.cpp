/*
 * Gives each log level its lowercase name, and a value outside the four enumerators reads as
 * "info".
 */
#include "core/LogEntry.hpp"

namespace mossgate {

std::string_view rawValue(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "notice";
        case LogLevel::error:
            return "error";
    }
    return "info";
}

}  // namespace mossgate
