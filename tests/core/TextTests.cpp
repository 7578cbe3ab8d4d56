/*
 * Checks the UTF-8 text helpers against fixed inputs with exact byte results: repair of ill-formed
 * bytes, counting and cutting by user-perceived characters, case mapping, canonical equivalence,
 * trimming, and whitespace collapsing compared with ICU's own regex. It also checks which code
 * points count as control characters, and that searching finds only a whole character and reports
 * its byte offset.
 */
#include "core/Text.hpp"

#include <gtest/gtest.h>
#include <unicode/regex.h>

using namespace mossgate;

TEST(Text, DecodesInvalidUTF8WithReplacementCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE3\x81", "\xEF\xBF\xBD"},             // truncated sequence: one replacement
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
    };
    // The repaired output must itself be valid UTF-8. The cases show how many replacements appear:
    // one for a truncated sequence, two for the overlong pair, three for the encoded surrogate.
    for (const auto& c : cases) {
        EXPECT_EQ(text::decodeUTF8(c.in), c.out) << c.in;
        EXPECT_TRUE(text::isValidUTF8(text::decodeUTF8(c.in)));
    }
}

TEST(Text, CountsAndCutsUserPerceivedCharacters) {
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up + skin tone
    const std::string eAcute = "e\xCC\x81";                          // e + combining acute
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    EXPECT_EQ(text::characterCount(""), 0u);
    EXPECT_EQ(text::characterCount("abc"), 3u);
    // CR LF counts as a single character, so "a\r\nb" counts 3, and a prefix of 2 keeps the CR LF
    // whole.
    EXPECT_EQ(text::characterCount("a\r\nb"), 3u);
    // The three clusters are 8, 3 and 18 bytes long, yet they count as 3 characters.
    EXPECT_EQ(text::characterCount(thumbs + eAcute + family), 3u);
    EXPECT_EQ(text::prefix(thumbs + eAcute + family, 2), thumbs + eAcute);
    // Asking for more characters than the string has returns the whole string.
    EXPECT_EQ(text::prefix("abc", 10), "abc");
    EXPECT_EQ(text::prefix("a\r\nb", 2), "a\r\n");
    EXPECT_EQ(text::prefix("\xE6\x97\xA5\xE6\x9C\xAC", 1), "\xE6\x97\xA5");
}

TEST(Text, CaseMapping) {
    EXPECT_EQ(text::lowercased("VERIFICATION Code"), "verification code");
    EXPECT_EQ(text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");          // ÉTÉ
    EXPECT_EQ(text::lowercased("\xEF\xBC\xA1"), "\xEF\xBD\x81");                    // full-width A
    // Uppercasing can lengthen text: the single two-byte letter here becomes two letters, "SS".
    EXPECT_EQ(text::uppercased("stra\xC3\x9F" "e"), "STRASSE");
    EXPECT_TRUE(text::equalsIgnoringCase("Trash", "TRASH"));
    EXPECT_FALSE(text::equalsIgnoringCase("Trash", "Trash2"));
}

TEST(Text, CanonicalEquivalence) {
    EXPECT_TRUE(text::canonicallyEquivalent("caf\xC3\xA9", "cafe\xCC\x81"));  // é precomposed vs e + U+0301
    EXPECT_TRUE(text::canonicallyEquivalent("abc", "abc"));
    EXPECT_FALSE(text::canonicallyEquivalent("abc", "abd"));
    // Without the combining mark, "cafe" is a different string, not an equivalent spelling.
    EXPECT_FALSE(text::canonicallyEquivalent("caf\xC3\xA9", "cafe"));
}

TEST(Text, TrimsAndCollapsesLikeTheRegexWould) {
    EXPECT_EQ(text::trimmed(" \t\r\n x y \xE3\x80\x80\n"), "x y");
    // trimmedWhitespace strips only spaces and tabs. The leading " \t" goes, but the trailing "
    // \r\n" stays because it ends in LF.
    EXPECT_EQ(text::trimmedWhitespace(" \tOK done \r\n"), "OK done \r\n");
    EXPECT_EQ(text::trimmed(""), "");
    EXPECT_EQ(text::trimmed(" \n "), "");

    // collapseWhitespace must agree with ICU's own "\s+" → " ".
    const std::string samples[] = {"a \t\r\n b", "x\xC2\xA0y", "\xE3\x80\x80z\xE2\x80\xA8", "\x0B\x0C" "q", "no-space"};
    for (const auto& s : samples) {
        UErrorCode status = U_ZERO_ERROR;
        // The matcher keeps a reference to its input, so the input must outlive it.
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(s);
        icu::RegexMatcher m(UNICODE_STRING_SIMPLE("\\s+"), input, 0, status);
        std::string expected;
        // replaceAll builds the expected text. The status is checked after both the matcher and
        // the replacement, so any ICU failure stops the loop before the comparison.
        m.replaceAll(UNICODE_STRING_SIMPLE(" "), status).toUTF8String(expected);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(text::collapseWhitespace(s), expected) << s;
    }
}

TEST(Text, ControlCharactersAreCcAndCf) {
    EXPECT_TRUE(text::isControl(0x00));
    EXPECT_TRUE(text::isControl(0x7F));
    // Format characters (Cf) count as control as well, not only Cc.
    EXPECT_TRUE(text::isControl(0x200B));  // zero width space (Cf)
    EXPECT_TRUE(text::isControl(0xFEFF));
    EXPECT_FALSE(text::isControl('a'));
    EXPECT_FALSE(text::isControl(0x3042));
}

TEST(Text, FindsAWholeUserPerceivedCharacter) {
    EXPECT_EQ(text::findCharacter("ab@c", "@"), 2u);
    // The offset is in bytes: 'a', '@', the two-byte mark and 'b' make 5, where the bare '@'
    // begins.
    EXPECT_EQ(text::findCharacter("a@\xCC\x81" "b@c", "@"), 5u);  // the first "@" carries a mark
    // The four-byte sequence comes before '@', so its offset is 4.
    EXPECT_EQ(text::findCharacter("\xF0\x9F\x91\x8D@", "@"), 4u);
    EXPECT_EQ(text::findCharacter("abc", "@"), std::string::npos);
    EXPECT_EQ(text::findCharacter("", "@"), std::string::npos);
}

TEST(Text, PrefixOfIllFormedInputCutsItsRepairedForm) {
    // The prefix counts on the repaired form. The two bad bytes become two replacement characters
    // of 3 bytes each, and with 'a' that makes the 3 characters asked for.
    EXPECT_EQ(text::prefix("\xFF\xFE" "abc", 3), "\xEF\xBF\xBD\xEF\xBF\xBD" "a");
    // 'a' plus one replacement is 2 characters, which is under the limit of 5, so the whole
    // repaired string comes back.
    EXPECT_EQ(text::prefix("a\xFF", 5), "a\xEF\xBF\xBD");
}
