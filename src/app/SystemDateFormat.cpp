/*
 * Formats a date with ICU in the locale named by the environment's time variables, or as ISO text
 * in local time when ICU gives no formatter.
 */
#include "app/SystemDateFormat.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace mossgate {
namespace {

// LC_ALL outranks LC_TIME, which outranks LANG; a variable that is set but empty is skipped, and
// with none usable the locale is "C".
std::string timeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "C";
}

}  // namespace

QString systemMediumDateShortTime(const QDateTime& date) {
    if (!date.isValid()) return {};
    // "ja_JP.UTF-8" and "C" canonicalise to "ja_JP" and "en_US_POSIX".
    const icu::Locale locale = icu::Locale::createCanonical(timeLocaleName().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format) return date.toLocalTime().toString(Qt::ISODate);
    icu::UnicodeString text;
    // ICU takes milliseconds since the epoch and renders them in its default time zone.
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

}  // namespace mossgate
