/*
 * Sends each log line to the systemd journal as four fields and appends the same line to the
 * shared LogBuffer; the four level helpers all funnel into log, and redact masks addresses before
 * they reach a message. The category's raw value serves both as the journal's MOSSGATE_CATEGORY
 * field and as the LogEntry's category.
 */
#include "core/AppLogger.hpp"

#include "core/LogBuffer.hpp"
#include "core/MossgateConstants.hpp"
#include "core/Text.hpp"

// The caller's source location would always be this file; leave it out.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <chrono>

namespace mossgate {

std::string_view rawValue(AppLogger::Category category) {
    switch (category) {
        case AppLogger::Category::app:
            return "app";
        case AppLogger::Category::mcp:
            return "mcp";
        case AppLogger::Category::imap:
            return "imap";
        case AppLogger::Category::security:
            return "security";
        case AppLogger::Category::tool:
            return "tool";
        case AppLogger::Category::http:
            return "http";
    }
    // Reached only for a value outside the enumerators.
    return "app";
}

namespace {

// syslog priorities: debug 7, info 6, notice 5, error 3.
std::string_view priority(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "7";
        case LogLevel::info:
            return "6";
        case LogLevel::notice:
            return "5";
        case LogLevel::error:
            return "3";
    }
    return "6";
}

}  // namespace

std::vector<std::string> AppLogger::journalFields(LogLevel level, Category category, std::string_view message) {
    std::vector<std::string> fields;
    // Exactly four fields, matching the four iovec slots that log fills.
    fields.reserve(4);
    fields.push_back("MESSAGE=" + std::string(message));
    fields.push_back("PRIORITY=" + std::string(priority(level)));
    fields.push_back("SYSLOG_IDENTIFIER=" + std::string(MossgateConstants::bundleIdentifier));
    fields.push_back("MOSSGATE_CATEGORY=" + std::string(rawValue(category)));
    return fields;
}

void AppLogger::log(LogLevel level, Category category, std::string_view message) {
    // Fields go as raw buffers, never through a format string; a missing journal is not an
    // error, the buffer is fed either way.
    std::vector<std::string> fields = journalFields(level, category, message);
    iovec vectors[4];
    // Each iovec points into a string held by fields, which stays alive until sd_journal_sendv
    // returns; the i < 4 bound keeps writes inside the array.
    for (std::size_t i = 0; i < fields.size() && i < 4; ++i) vectors[i] = {fields[i].data(), fields[i].size()};
    sd_journal_sendv(vectors, static_cast<int>(fields.size()));

    // Each entry gets a fresh random id and the wall-clock time taken after the journal send.
    LogBuffer::shared().append(LogEntry{UUID::random(), std::chrono::system_clock::now(), level,
                                        std::string(rawValue(category)), std::string(message)});
}

void AppLogger::debug(Category category, std::string_view message) {
    log(LogLevel::debug, category, message);
}
void AppLogger::info(Category category, std::string_view message) {
    log(LogLevel::info, category, message);
}
void AppLogger::notice(Category category, std::string_view message) {
    log(LogLevel::notice, category, message);
}
void AppLogger::error(Category category, std::string_view message) {
    log(LogLevel::error, category, message);
}

std::string AppLogger::redact(std::string_view email) {
    const std::string address = text::decodeUTF8(email);
    const std::size_t at = text::findCharacter(address, "@");
    if (at == std::string::npos) return "***";
    return text::prefix(std::string_view(address).substr(0, at), 2) + "***" + address.substr(at);
}

}  // namespace mossgate
