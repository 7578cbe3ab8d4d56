#pragma once
// ISO 8601 internet date-times: written in UTC to the whole second with "Z"
// (2026-01-31T09:15:00Z); read with seconds and a zone ("Z" or "+hh:mm"/"-hh:mm"),
// no fraction of a second.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

std::string formatISO8601(std::chrono::system_clock::time_point date);
// None for any other form, an invalid calendar date or time, or an instant the clock
// cannot represent.
std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text);
// The same instant in whole seconds, which holds every four-digit year: none only for another
// form or an invalid calendar date or time.
std::optional<std::chrono::sys_seconds> parseISO8601Seconds(std::string_view text);

// A calendar day "yyyy-MM-dd" (a month or day of one digit is accepted too, as a POSIX date reader
// does), as midnight UTC at its start: none for another form or a day the calendar lacks
// (2025-02-29). Read by hand, so no process locale can change it.
std::optional<std::chrono::sys_days> parseCalendarDay(std::string_view text);

}  // namespace mossgate
