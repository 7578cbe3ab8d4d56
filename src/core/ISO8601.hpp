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

}  // namespace mossgate
