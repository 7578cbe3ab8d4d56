/*
 * Checks the fixed application constants and the mapping from locale settings to the two supported
 * app languages. The language tests go from exact raw values, through the choice made from a list
 * of preferred language tags, to reading that list from the POSIX locale environment variables.
 * The LocaleEnvironment fixture saves those variables before each case and restores them
 * afterwards, so cases that overwrite them leave the process environment as they found it.
 */
#include "core/AppLanguage.hpp"
#include "core/MossgateConstants.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace mossgate;

TEST(MossgateConstants, NamesAndDefaults) {
    // The keychain service name must equal the bundle identifier, so changing one without the
    // other fails here.
    EXPECT_EQ(MossgateConstants::keychainService, MossgateConstants::bundleIdentifier);
    EXPECT_EQ(MossgateConstants::bundleIdentifier, "com.brackwell.mossgate");
    EXPECT_EQ(MossgateConstants::version, "0.1.0");
    EXPECT_EQ(MossgateConstants::defaultIMAPHost, "imap.mail.me.com");
    EXPECT_EQ(MossgateConstants::defaultIMAPPort, 993);
    EXPECT_EQ(MossgateConstants::defaultHTTPPort, 8765);
}

TEST(AppLanguage, RawValuesAreExact) {
    EXPECT_EQ(appLanguageFromRawValue("en"), AppLanguage::english);
    EXPECT_EQ(appLanguageFromRawValue("ja"), AppLanguage::japanese);
    // Raw values match exactly and case-sensitively: other case, a region suffix, an empty string
    // or an unsupported code all give no language.
    for (const char* other : {"Ja", "", "EN", "ja-JP", "fr"}) EXPECT_EQ(appLanguageFromRawValue(other), std::nullopt);
    ASSERT_EQ(allAppLanguages.size(), 2u);
    EXPECT_EQ(allAppLanguages[0], AppLanguage::english);
    EXPECT_EQ(rawValue(AppLanguage::japanese), "ja");
    EXPECT_EQ(displayName(AppLanguage::english), "English");
    EXPECT_EQ(displayName(AppLanguage::japanese), "日本語");
}

TEST(AppLanguage, OnlyTheFirstPreferredLanguageCounts) {
    struct Case {
        std::vector<std::string> tags;
        AppLanguage expected;
    } cases[] = {
        {{"ja"}, AppLanguage::japanese},
        {{"ja-JP"}, AppLanguage::japanese},
        {{"JA-jp"}, AppLanguage::japanese},
        {{"en-GB"}, AppLanguage::english},
        {{"zh-Hans"}, AppLanguage::english},
        {{}, AppLanguage::english},
        {{"fr-FR", "ja-JP"}, AppLanguage::english},
    };
    // Only the first tag decides, matched on its primary subtag regardless of case; an empty list
    // or an unsupported first tag falls back to english even when a later tag is Japanese, as in
    // the fr-FR then ja-JP case.
    for (const auto& c : cases)
        EXPECT_EQ(languageForPreferredLanguages(c.tags), c.expected) << (c.tags.empty() ? "(empty)" : c.tags[0]);
}

// Sets the locale variables for one case and restores them afterwards.
class LocaleEnvironment : public ::testing::Test {
  protected:
    // The variables the fixture saves, restores and sets; set unsets every one absent from its
    // map, so each case sees exactly the variables it names.
    static constexpr const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Records only variables that are present; one unset at the start has no entry in saved_, so
    // TearDown unsets it again.
    void SetUp() override {
        for (const char* name : names)
            if (const char* v = std::getenv(name)) saved_[name] = v;
    }
    void TearDown() override {
        for (const char* name : names) {
            if (auto it = saved_.find(name); it != saved_.end())
                setenv(name, it->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    void set(std::map<std::string, std::string> values) {
        for (const char* name : names) {
            if (auto it = values.find(name); it != values.end())
                setenv(name, it->second.c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // Values present before the test, keyed by variable name.
    std::map<std::string, std::string> saved_;
};

TEST_F(LocaleEnvironment, ReadsPreferredLanguagesFromTheLocaleVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> tags;
    } cases[] = {
        {{{"LANGUAGE", "ja_JP:en_US"}, {"LANG", "fr_FR.UTF-8"}}, {"ja-JP", "en-US"}},
        {{{"LANGUAGE", ""}, {"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"ja-JP"}},
        {{{"LC_MESSAGES", "de_DE.UTF-8@euro"}, {"LANG", "ja_JP.UTF-8"}}, {"de-DE"}},
        {{{"LANG", "ja_JP.eucJP"}}, {"ja-JP"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LC_ALL", "POSIX"}, {"LANG", "ja_JP.UTF-8"}}, {}},
        {{}, {}},
    };
    // Per the cases, LANGUAGE is a colon-separated list and wins when non-empty; an empty one is
    // skipped; LC_ALL comes before LC_MESSAGES and LANG; the codeset after '.' and the modifier
    // after '@' are dropped and '_' becomes '-'; C and POSIX give an empty list without falling
    // through to LANG.
    for (const auto& c : cases) {
        set(c.env);
        EXPECT_EQ(preferredLanguages(), c.tags);
    }
    set({{"LANG", "ja_JP.UTF-8"}});
    // systemDefaultLanguage follows the first tag read from the environment; with LANG set to C
    // the list is empty, so the result falls back to english.
    EXPECT_EQ(systemDefaultLanguage(), AppLanguage::japanese);
    set({{"LANG", "C"}});
    EXPECT_EQ(systemDefaultLanguage(), AppLanguage::english);
}
