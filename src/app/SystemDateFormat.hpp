#pragma once

// Dates as the user's system shows them: the locale of LC_TIME (LC_ALL, else LC_TIME, else LANG)
// and the system time zone, whatever the app's own language.

#include <QDateTime>
#include <QString>

namespace mossgate {

// Medium date and short time, e.g. "Dec 16, 2026, 9:05 AM" (en_US) or "2026/12/16 9:05" (ja_JP).
// Empty for an invalid date.
QString systemMediumDateShortTime(const QDateTime& date);

}  // namespace mossgate
