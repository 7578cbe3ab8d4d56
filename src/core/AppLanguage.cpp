/*
 * Maps the two UI languages to their stored codes and native names, and picks a default from the
 * environment: preferredLanguages turns every entry of LANGUAGE, or else the first set one of
 * LC_ALL, LC_MESSAGES and LANG, into hyphenated tags, and languageForPreferredLanguages chooses
 * Japanese only when the first tag starts with "ja".
 */
#include "core/AppLanguage.hpp"

#include "core/Text.hpp"

#include <cstdlib>

namespace mossgate {

std::string_view rawValue(AppLanguage language) {
    switch (language) {
        case AppLanguage::english:
            return "en";
        case AppLanguage::japanese:
            return "ja";
    }
    // Reached only for a value outside the enumerators; English is the fall-back here as in
    // displayName.
    return "en";
}

std::string_view displayName(AppLanguage language) {
    switch (language) {
        case AppLanguage::english:
            return "English";
        case AppLanguage::japanese:
            return "日本語";
    }
    return "English";
}

std::optional<AppLanguage> appLanguageFromRawValue(std::string_view raw) {
    for (AppLanguage language : allAppLanguages)
        if (rawValue(language) == raw) return language;
    return std::nullopt;
}

namespace {

// "ja_JP.UTF-8@euro" -> "ja-JP"; "C", "POSIX" and their code-set forms -> "".
std::string localeToTag(std::string_view locale) {
    // Cuts at the first dot or at sign, dropping code set and modifier; "C.UTF-8" becomes "C" and
    // so the empty tag.
    if (const auto cut = locale.find_first_of(".@"); cut != std::string_view::npos) locale = locale.substr(0, cut);
    if (locale == "C" || locale == "POSIX") return {};
    std::string tag(locale);
    for (char& c : tag)
        if (c == '_') c = '-';
    return tag;
}

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> tags;
    std::string_view list = environment("LANGUAGE");
    // LANGUAGE="ja_JP:en" gives {"ja-JP", "en"}; empty or C entries are skipped, and any tag found
    // here ends the search.
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string tag = localeToTag(list.substr(0, colon));
        if (!tag.empty()) tags.push_back(tag);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    if (!tags.empty()) return tags;
    // Only the first non-empty variable counts: LC_ALL="C" with LANG="ja_JP.UTF-8" gives an empty
    // list, not LANG's tag.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string_view value = environment(name);
        if (value.empty()) continue;
        if (std::string tag = localeToTag(value); !tag.empty()) tags.push_back(std::move(tag));
        break;
    }
    return tags;
}

AppLanguage languageForPreferredLanguages(const std::vector<std::string>& tags) {
    // An empty list reads as "en", giving English.
    const std::string first = text::lowercased(tags.empty() ? std::string_view("en") : std::string_view(tags.front()));
    return first.starts_with("ja") ? AppLanguage::japanese : AppLanguage::english;
}

AppLanguage systemDefaultLanguage() {
    return languageForPreferredLanguages(preferredLanguages());
}

}  // namespace mossgate
