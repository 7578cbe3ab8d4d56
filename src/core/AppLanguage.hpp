#pragma once
// The setup app's UI language. The raw value ("en", "ja") is the stored form.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

enum class AppLanguage { english, japanese };

inline constexpr std::array<AppLanguage, 2> allAppLanguages{AppLanguage::english, AppLanguage::japanese};

// "en" or "ja".
std::string_view rawValue(AppLanguage language);
// The language's name in its own script: "English", "日本語".
std::string_view displayName(AppLanguage language);
// Exact match on the raw value: "EN" or "ja-JP" give none.
std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw);

// The user's preferred language tags, most preferred first, from LANGUAGE (its first entry),
// else LC_ALL, LC_MESSAGES, LANG; "C", "POSIX" or nothing give the empty list.
std::vector<std::string> preferredLanguages();
// Japanese when the first tag begins with "ja" (any case), else English.
AppLanguage languageForPreferredLanguages(const std::vector<std::string>& tags);
// The language to use when the configuration names none.
AppLanguage systemDefaultLanguage();

}  // namespace mossgate
