// The last-checked date follows the system's time locale (LC_ALL, else LC_TIME, else LANG), never
// the app's language; the time zone is the process's (UTC here, set by the test's environment).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDateTime>
#include <QTimeZone>

#include "app/SystemDateFormat.hpp"

namespace mossgate {
namespace {

struct Case {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    const char* expected;
};

TEST(SystemDateFormat, MediumDateAndShortTimeInTheSystemsTimeLocale) {
    const QDateTime morning(QDate(2026, 12, 16), QTime(9, 5, 7), QTimeZone::utc());
    const std::string narrowSpace = "\u202f";  // before AM/PM in current CLDR data
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", ""},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "2026/12/16 9:05"},
        {"de_DE.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", "16.12.2026, 09:05"},
        {nullptr, nullptr, "ja_JP.UTF-8", "2026/12/16 9:05"},
    };
    for (const Case& c : cases) {
        for (auto [name, value] : {std::pair{"LC_ALL", c.lcAll}, {"LC_TIME", c.lcTime}, {"LANG", c.lang}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        const std::string shown = systemMediumDateShortTime(morning).toStdString();
        if (*c.expected)
            EXPECT_EQ(shown, c.expected) << c.lang;
        else
            EXPECT_TRUE(shown == "Dec 16, 2026, 9:05" + narrowSpace + "AM" || shown == "Dec 16, 2026, 9:05 AM")
                << shown;
    }
    EXPECT_EQ(systemMediumDateShortTime(QDateTime()), "");
}

}  // namespace
}  // namespace mossgate
