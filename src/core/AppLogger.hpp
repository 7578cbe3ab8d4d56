#pragma once
// Logging by category and level. Every line goes to the systemd journal (identifier
// "com.brackwell.mossgate", the category in the field MOSSGATE_CATEGORY) and is mirrored
// into LogBuffer::shared(). Nothing is ever written to standard output. Never log
// passwords, message bodies or codes; log e-mail addresses only through `redact`.

#include "core/LogEntry.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

class AppLogger {
  public:
    enum class Category { app, mcp, imap, security, tool, http };

    AppLogger() = delete;

    static void debug(Category category, std::string_view message);
    static void info(Category category, std::string_view message);
    static void notice(Category category, std::string_view message);
    static void error(Category category, std::string_view message);
    static void log(LogLevel level, Category category, std::string_view message);

    // The first two user-perceived characters of the local part, "***", then the at sign
    // and the domain; "***" when there is no at sign.
    static std::string redact(std::string_view email);

    // The journal fields of one line ("MESSAGE=...", "PRIORITY=...", ...).
    static std::vector<std::string> journalFields(LogLevel level, Category category, std::string_view message);
};

// "app", "mcp", "imap", "security", "tool", "http".
std::string_view rawValue(AppLogger::Category category);

}  // namespace mossgate
