/*
 * Converts between system_clock instants and ISO 8601 text in whole seconds. It formats UTC with a
 * Z suffix and parses either Z or a ±HH:mm offset. It also parses a bare yyyy-MM-dd calendar day.
 * parseISO8601 builds on parseISO8601Seconds and adds a range check for the clock's finer unit.
 */
#include "core/ISO8601.hpp"

#include <cstdio>
#include <limits>

namespace mossgate {

using namespace std::chrono;

std::string formatISO8601(system_clock::time_point date) {
    // Flooring drops any sub-second part. For times before the epoch it rounds toward the past, so
    // the day and time fields stay non-negative.
    const auto secs = floor<seconds>(date);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    const hh_mm_ss hms{secs - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

namespace {

// Reads exactly count decimal digits starting at pos. It fails if the text is too short or holds a
// non-digit, and then out may hold a partial value.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Digits only, no sign, at most `width` of them: a field of "yyyy-MM-dd".
std::optional<int> field(std::string_view text, std::size_t width) {
    int value;
    // Fields shorter than the width pass, so "2024-1-5" parses as 5 January 2024. A sign, a space
    // or an empty field does not.
    if (text.empty() || text.size() > width || !digits(text, 0, text.size(), value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<sys_days> parseCalendarDay(std::string_view text) {
    const std::size_t first = text.find('-');
    // The first dash must sit at index 4, so the year always has exactly four digits.
    if (first != 4) return std::nullopt;
    const std::size_t second = text.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto y = field(text.substr(0, first), 4), m = field(text.substr(first + 1, second - first - 1), 2),
               d = field(text.substr(second + 1), 2);
    if (!y || !m || !d) return std::nullopt;
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
    // Impossible dates such as 2023-02-29 are rejected here.
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd};
}

std::optional<system_clock::time_point> parseISO8601(std::string_view text) {
    const std::optional<sys_seconds> instant = parseISO8601Seconds(text);
    if (!instant) return std::nullopt;
    // The clock counts in a sub-second unit; keep the instant inside its range.
    constexpr std::int64_t perSecond = system_clock::period::den / system_clock::period::num;
    constexpr std::int64_t limit = std::numeric_limits<system_clock::rep>::max() / perSecond;
    const std::int64_t epochSeconds = instant->time_since_epoch().count();
    if (epochSeconds >= limit || epochSeconds <= -limit) return std::nullopt;
    return system_clock::time_point(duration_cast<system_clock::duration>(instant->time_since_epoch()));
}

std::optional<sys_seconds> parseISO8601Seconds(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss then Z or ±HH:mm
    int y, mo, d, h, mi, s;
    // The fixed layout allows no fractional seconds: "…:05.5Z" leaves ".5Z" as the zone and fails
    // below.
    if (text.size() < 20 || !digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
        !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) || text[13] != ':' ||
        !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s))
        return std::nullopt;
    int offsetMinutes = 0;
    const std::string_view zone = text.substr(19);
    if (zone == "Z") {
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = (oh * 60 + om) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // A seconds value of 60 (a leap second) and hour 24 are refused.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

    // Subtracting the offset converts to UTC, so "2024-01-05T10:00:00+09:00" becomes 01:00:00Z.
    return sys_seconds{sys_days{ymd}} + hours(h) + minutes(mi) + seconds(s) - minutes(offsetMinutes);
}

}  // namespace mossgate
