/*
 * Tests IMAPParser's decoders: RFC 2047 encoded words in headers, quoted-printable, base64, the
 * mapping of charset names to encodings, conversion of bytes from those charsets, and body text
 * decoded by transfer encoding and charset, with HTML flattened by htmlToText. reference2047
 * builds the same header decoding from an ICU regular expression and decodeEncodedWord, and random
 * headers check that the parser's scanner finds the same words. The body tests take the first
 * literal from captured FETCH replies with extractFirstLiteral before decoding them.
 */
#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cctype>
#include <map>
#include <memory>
#include <random>

#include "CapturedResponses.hpp"
#include "imap/HTMLText.hpp"
#include "imap/IMAPParser.hpp"

using namespace mossgate;
using namespace std::string_literals;
using mossgate::testing::capturedLines;

namespace {

// A missing result becomes "<absent>", so that a nullopt shows in the failure message as text
// rather than failing to compile into the comparison.
std::string decode2047(const std::string& s) {
    return IMAPParser::decodeRFC2047(s).value_or("<absent>");
}

// Encoded-word decoding written with the regular expression, to check the scanner's matches.
std::string reference2047(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    // The pattern is compiled once and kept for every call. A charset is any run without "?", the
    // encoding is one letter B or Q in either case, and the encoded text has no "?", so
    // "=?=?UTF-8?Q?a?=" matches only from its second "=?".
    static const std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="), 0, status));
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(s, status));
    std::string out;
    // The UTF-16 index just past the last match; text from here up to the next match is copied
    // through.
    int32_t copied = 0;
    bool first = true;
    auto utf8 = [](const icu::UnicodeString& u) {
        std::string r;
        u.toUTF8String(r);
        return r;
    };
    while (m->find()) {
        const std::string between = utf8(icu::UnicodeString(s, copied, m->start(status) - copied));
        // Text between two encoded words is dropped when it is only whitespace and kept otherwise.
        // Text before the first word is always kept, so "Re:  " survives while the blank between
        // two adjacent words goes.
        if (first || between.find_first_not_of(" \t\r\n") != std::string::npos) out += between;
        std::string letter = utf8(m->group(2, status));
        // The encoding letter is upper-cased before it is passed on, so "q" and "Q" reach
        // decodeEncodedWord alike.
        letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        out += IMAPParser::decodeEncodedWord(utf8(m->group(1, status)), letter, utf8(m->group(3, status)));
        copied = m->end(status);
        first = false;
    }
    // Whatever follows the last complete word, including any partial "=?" start, is appended
    // unchanged.
    return out + utf8(icu::UnicodeString(s, copied));
}

}  // namespace

TEST(RFC2047, EncodedWords) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Plain subject", "Plain subject"},
        {"=? not a word", "=? not a word"},
        {"a =?utf-8?q?x", "a =?utf-8?q?x"},
        {"=?UTF-8?Q?Caf=C3=A9?=", "Caf\u00e9"},
        {"=?utf-8?b?Q2Fmw6k=?=", "Caf\u00e9"},
        {"=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
        {"=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=", "ab"},
        {"=?UTF-8?Q?a?=\t\n\t=?UTF-8?B?Yg==?=", "ab"},
        {"=?UTF-8?Q?a?= b", "a b"},
        {"=?UTF-8?Q?a?= and =?UTF-8?Q?b?=", "a and b"},
        {"Re:  =?UTF-8?Q?a?=  ", "Re:  a  "},
        {"=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
        {"=?UTF-8?Q?snake=5Fcase_with_blank?=", "snake_case with blank"},
        {"=?UTF-8?Q?=3D?=", "="},
        {"=?UTF-8?B?abc?=", "abc"},              // bad base64 length: the encoded text itself
        {"=?UTF-8?B?Q2Fm w6k=?=", "Caf\u00e9"},  // characters outside the alphabet are skipped
        {"=?x-unknown?Q?caf=C3=A9?=", "caf\u00e9"},
        {"=?x-unknown?Q?caf=E9?=", "caf\u00e9"},  // not UTF-8: read as ISO 8859-1
        {"=?UTF-8*en?Q?caf=E9?=", "caf\u00e9"},   // language suffix makes the name unknown
        {"=?iso-8859-1?q?caf=E9?=", "caf\u00e9"},
        {"=?windows-1252?Q?=80?=", "\u20ac"},
        {"=??Q?a?=", "=??Q?a?="},
        {"=?=?UTF-8?Q?a?=", "=?a"},  // the charset runs to the first "?"
        {"x=?a?b?=?UTF-8?Q?c?=", "x=?a?b?c"},
        {"=?UTF-8?Q?"
         "?=",
         ""},
        {"=?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=", "\u3053\u3093\u306b\u3061\u306f"},
        {"=?Shift_JIS?B?grGC8YLJgr+CzQ==?=", "\u3053\u3093\u306b\u3061\u306f"},
        {"=?EUC-JP?B?pLOk86TLpMGkzw==?=", "\u3053\u3093\u306b\u3061\u306f"},
    };
    // A word that is incomplete, or that has an empty charset or an encoding letter other than B
    // or Q, stays as literal text. An unknown charset is read as UTF-8 when the bytes allow it and
    // as ISO 8859-1 otherwise.
    for (const auto& c : cases) EXPECT_EQ(decode2047(c.in), c.out) << c.in;
    // An absent header stays absent instead of becoming an empty string.
    EXPECT_EQ(IMAPParser::decodeRFC2047(std::nullopt), std::nullopt);
}

TEST(RFC2047, SameAsTheRegularExpression) {
    const char* pieces[] = {"=?", "?=", "?",     "=",  "UTF-8", "utf-8", "Q", "B", "q",          "b",   "X",
                            "x",  " ",  "\r\n ", "\t", "=41",   "QQ==",  "_", "a", "iso-8859-1", "=E9", "*"};
    // The fixed seed makes the 20000 random headers the same on every run, so a mismatch can be
    // reproduced.
    std::mt19937 random(2047);
    // Each header is 0 to 20 pieces, chosen so that whole words, partial words and stray
    // delimiters all come up often.
    std::uniform_int_distribution<std::size_t> length(0, 20), piece(0, std::size(pieces) - 1);
    for (int round = 0; round < 20000; ++round) {
        std::string header;
        for (std::size_t n = length(random); n > 0; --n) header += pieces[piece(random)];
        // ASSERT stops at the first header where the two disagree and prints it.
        ASSERT_EQ(decode2047(header), reference2047(header)) << header;
    }
}

TEST(RFC2047, LinearOnHostileHeaders) {
    // Thousands of "=?" starts without a complete word: must stay fast and unchanged.
    std::string hostile;
    // 200000 "=?" starts make 600000 bytes. Starting a fresh scan from each "=?" would make the
    // work grow with the square of the length.
    for (int i = 0; i < 200000; ++i) hostile += "=?a";
    EXPECT_EQ(decode2047(hostile), hostile);
    std::string words;
    // The single space between each pair of words is dropped; only the trailing space after the
    // last word is kept, giving 20000 "x" and one space.
    for (int i = 0; i < 20000; ++i) words += "=?UTF-8?Q?x?= ";
    EXPECT_EQ(decode2047(words), std::string(20000, 'x') + " ");
}

// The flag turns "_" into a space, as Q-encoded words need; hex digits are accepted in either
// case.
TEST(QuotedPrintable, Decoding) {
    struct Case {
        std::string in;
        bool underscore;
        std::string out;
    } cases[] = {
        {"a=3Db", false, "a=b"},
        {"=3d=c3=A9", false, "=\xC3\xA9"},
        {"end=", false, "end="},
        {"=4G", false, "=4G"},
        {"=G4", false, "=G4"},
        {"soft=\r\nbreak", false, "softbreak"},
        {"soft=\nbreak", false, "softbreak"},
        {"hard\r\nbreak  \r\n", false, "hard\r\nbreak  \r\n"},
        {"=\r", false, "=\r"},
        {"a_b", false, "a_b"},
        {"a_b", true, "a b"},
        {"=5F", true, "_"},
        {"==41", false, "=A"},
    };
    // An "=" without two hex digits after it is kept as it is: in "==41" the first "=" is followed
    // by "=4", so it stays, and "=41" then decodes.
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::decodeQuotedPrintable(c.in, c.underscore), c.out) << c.in;
}

// Line breaks and characters outside the alphabet are skipped, so "*!~" gives an empty result
// rather than nullopt. A length that is not a multiple of four after skipping, or padding anywhere
// but at the end, gives nullopt.
TEST(Base64, Decoding) {
    EXPECT_EQ(IMAPParser::decodeBase64("SGVsbG8="), "Hello");
    EXPECT_EQ(IMAPParser::decodeBase64("SGVs\r\nbG8h\r\n"), "Hello!");
    EXPECT_EQ(IMAPParser::decodeBase64("SGk="), "Hi");
    EXPECT_EQ(IMAPParser::decodeBase64("SA=="), "H");
    EXPECT_EQ(IMAPParser::decodeBase64(""), "");
    EXPECT_EQ(IMAPParser::decodeBase64("*!~"), "");
    for (const char* bad : {"SGVsbG8", "SGVsbG", "S===", "SA==SA==", "S=A=", "SGk=SGk=", "="})
        EXPECT_EQ(IMAPParser::decodeBase64(bad), std::nullopt) << bad;
}

// Aliases map to one canonical name. An absent, empty or unknown name maps to "UTF-8", as does a
// name with a ",option" suffix; UTF-16 with an endianness maps to plain "UTF-16".
TEST(Charsets, Names) {
    struct Case {
        std::optional<std::string> name;
        std::string encoding;
    } cases[] = {
        {std::nullopt, "UTF-8"},
        {"UTF8", "UTF-8"},
        {"ASCII", "US-ASCII"},
        {"Latin-1", "ISO-8859-1"},
        {"8859_1", "ISO-8859-1"},
        {"latin2", "ISO-8859-2"},
        {"CP1252", "windows-1252"},
        {"cp1251", "windows-1251"},
        {"x-sjis", "Shift_JIS"},
        {"eucJP", "EUC-JP"},
        {"ISO-2022-JP", "ISO-2022-JP"},
        {"utf-16le", "UTF-16"},
        {"GBK", "GB18030"},
        {"no-such-charset", "UTF-8"},
        {"", "UTF-8"},
        {"iso-8859-1,swaplfnl", "UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::stringEncoding(c.name), c.encoding) << c.name.value_or("-");
    // Other IANA names come from ICU's registry.
    for (const char* name : {"ISO-8859-15", "KOI8-R", "Big5", "EUC-KR", "windows-1250"})
        EXPECT_NE(IMAPParser::stringEncoding(std::string(name)), "UTF-8") << name;
}

// When the bytes are not valid in the named charset, decoding falls back: a us-ascii label is
// tried as UTF-8 and then as ISO 8859-1, and absent or UTF-8 labels fall back to ISO 8859-1. For
// UTF-16, the byte order mark wins over the label.
TEST(Charsets, Conversion) {
    struct Case {
        std::string data;
        std::optional<std::string> charset;
        std::string text;
    } cases[] = {
        {"caf\xC3\xA9", std::nullopt, "caf\u00e9"},
        {"caf\xE9", std::nullopt, "caf\u00e9"},  // not UTF-8: ISO 8859-1
        {"\x80", std::string("windows-1252"), "\u20ac"},
        {"\x80", std::string("cp1252"), "\u20ac"},
        {"caf\xE9", std::string("us-ascii"), "caf\u00e9"},      // not ASCII, not UTF-8: Latin-1
        {"caf\xC3\xA9", std::string("us-ascii"), "caf\u00e9"},  // not ASCII: UTF-8
        {"\xC0\xC1", std::string("windows-1251"), "\u0410\u0411"},
        {"\xA3", std::string("iso-8859-2"), "\u0141"},
        {"\xA4", std::string("ISO-8859-15"), "\u20ac"},
        {"\x82\xA0", std::string("Shift_JIS"), "\u3042"},
        {"\xA4\xA2", std::string("EUC-JP"), "\u3042"},
        {"\x1B$B$\"\x1B(B", std::string("iso-2022-jp"), "\u3042"},
        {"\xFF\xFE"
         "A\0"s,
         std::string("utf-16"), "A"},
        {"\xFE\xFF\0A"s, std::string("UTF-16LE"), "A"},
        {"\xB0\xA1", std::string("gb2312"), "\u554a"},
        {"\x81\x30\x81\x30", std::string("GB18030"), "\u0080"},
        {"caf\xE9", std::string("UTF-8"), "caf\u00e9"},
        // A Shift JIS lead byte at the end is truncated: the conversion fails and falls back.
        {"a\x82", std::string("Shift_JIS"), "a\u0082"},
        {"", std::string("iso-2022-jp"), ""},
    };
    // The charset is printed with each failure, or "-" when there is none.
    for (const auto& c : cases)
        EXPECT_EQ(IMAPParser::decodeCharset(c.data, c.charset), c.text) << c.charset.value_or("-") << " " << c.data;
}

// Each step is checked for its own result; a state left over from the step before would change the
// output of the step after it.
TEST(Charsets, ConvertersCarryNothingOverFromAFailedConversion) {
    // Converters are reused within a thread; each of these pairs runs the second conversion on
    // the converter the first one left in the middle of a sequence or in a shifted mode.
    struct Step {
        std::string data;
        const char* charset;
        std::string text;
    } steps[] = {
        {"a\x82", "Shift_JIS", "a\u0082"},                    // truncated lead byte: falls back to Latin-1
        {"\x82\xA0", "Shift_JIS", "\u3042"},                  // not read as the held byte plus these
        {"\x1B$B\x7F\x7F", "ISO-2022-JP", "\x1B$B\x7F\x7F"},  // illegal in JIS X 0208 mode
        {"$\"", "ISO-2022-JP", "$\""},                        // starts in ASCII again, not in JIS X 0208
    };
    // Running the list twice also puts the Shift_JIS step that leaves a lead byte pending straight
    // after the ISO-2022-JP steps.
    for (int round = 0; round < 2; ++round)
        for (const auto& step : steps)
            EXPECT_EQ(IMAPParser::decodeCharset(step.data, std::string(step.charset)), step.text)
                << step.charset << " " << step.data;
}

// Transfer encoding names match in any case. Data that fails as base64 is kept as it stands; in
// quoted-printable a "_" stays literal. 8bit and unknown encodings such as x-uuencode pass the
// bytes on to charset decoding unchanged.
TEST(BodyText, TransferEncodings) {
    EXPECT_EQ(IMAPParser::decodeText("Y2Fmw6k=\r\n", "BASE64", std::string("utf-8")), "caf\u00e9");
    EXPECT_EQ(IMAPParser::decodeText("Y2Fm\r\nw6k=\r\n", "base64", std::nullopt), "caf\u00e9");
    EXPECT_EQ(IMAPParser::decodeText("not base64!", "base64", std::nullopt), "not base64!");
    EXPECT_EQ(IMAPParser::decodeText("caf=E9 a_b=\r\nc", "Quoted-Printable", std::string("iso-8859-1")),
              "caf\u00e9 a_bc");
    EXPECT_EQ(IMAPParser::decodeText("a=3Db", "8bit", std::nullopt), "a=3Db");
    EXPECT_EQ(IMAPParser::decodeText("\x80", "x-uuencode", std::string("windows-1252")), "\u20ac");
}

// The BODY.PEEK replies captured from Dovecot, decoded as the body operation does: the literal of
// the FETCH line, the transfer encoding and charset of the part, HTML flattened.
TEST(BodyText, CapturedSections) {
    // Each capture comes with the transfer encoding and charset of its part, whether it is HTML,
    // what the decoded text must contain and what it must not.
    struct Case {
        std::string file;
        std::string encoding;
        std::optional<std::string> charset;
        bool html;
        std::vector<std::string> contains;
        std::vector<std::string> absent;
    } cases[] = {
        {"body-01-plain.imap", "7bit", "us-ascii", false, {"Action items: review the budget, book the venue."}, {}},
        {"body-02-qp.imap",
         "quoted-printable",
         "UTF-8",
         false,
         {"Le menu du caf\u00e9 pour vendredi : cr\u00eapes, salade ni\u00e7oise et un dessert tr\u00e8s "
          "sp\u00e9cial pr\u00e9par\u00e9 par notre chef."},
         {"=\r\n"}},
        {"body-03-base64.imap", "base64", "utf-8", false, {"Day 3: Porto by train \u2014 seats 12A and 12B."}, {}},
        {"body-04-alternative-plain.imap", "7bit", "UTF-8", false, {"three new articles"}, {"<b>"}},
        {"body-05-html-only.imap",
         "quoted-printable",
         "windows-1252",
         true,
         {"Total: \u20ac 42.50", "Tom & Jerry's <toys> \u2014 thanks!", "\nQuestions? Reply to this mail."},
         {"track()", "color: red", "Receipt", "<p"}},
        {"body-06-attachment-plain.imap", "7bit", "UTF-8", false, {"Please find the invoice for May attached."}, {}},
        {"body-07-nested-plain.imap", "7bit", "UTF-8", false, {"Forwarding the minutes below."}, {}},
        {"body-08-iso-2022-jp.imap",
         "7bit",
         "ISO-2022-JP",
         false,
         {"\u672C\u65E5\u306E\u4F1A\u8B70\u306E\u8B70\u4E8B\u9332\u3092\u5171\u6709\u3057\u307E\u3059\u3002"},
         {"\x1B"}},
        {"body-09-shift-jis.imap",
         "8bit",
         "Shift_JIS",
         false,
         {"\u4ECA\u6708\u5206\u306E\u8ACB\u6C42\u66F8\u3092\u304A\u9001\u308A\u3057\u307E\u3059\u3002"},
         {}},
        {"body-10-utf8-8bit.imap",
         "8bit",
         "UTF-8",
         false,
         {"\u9031\u672B\u306F\u56F3\u66F8\u9928\u304C\u4F11\u9928\u3067\u3059\u3002"},
         {}},
        {"body-13-newsletter-html.imap",
         "base64",
         "UTF-8",
         true,
         {"Tomatoes, basil and peppers love", "\u00A9 2024 Garden Weekly", "Water early"},
         {"font-size", "<", "&nbsp;"}},
        {"body-14-latin1.imap", "8bit", "ISO-8859-1", false, {"Merci et \u00e0 bient\u00f4t !"}, {}},
        {"body-15-shipping-html.imap",
         "base64",
         "utf-8",
         true,
         {"Tracking number: PX-99812.\nExpected delivery", "Parcel Service \u2013 always on time\u2026"},
         {"<"}},
        {"body-16-inline-image-html.imap", "7bit", "UTF-8", true, {"Lunch was great!"}, {"<img"}},
    };
    for (const auto& c : cases) {
        std::optional<std::string> raw;
        // Only the first line that mentions FETCH is used; once raw is set, later lines are passed
        // over.
        for (const auto& line : capturedLines(c.file))
            if (!raw && line.find("FETCH") != std::string::npos) raw = IMAPParser::extractFirstLiteral(line);
        ASSERT_TRUE(raw.has_value()) << c.file;
        std::string text = IMAPParser::decodeText(*raw, c.encoding, c.charset);
        // HTML is flattened after charset decoding, so entities and tags are handled on text, not
        // on encoded bytes.
        if (c.html) text = IMAPParser::htmlToText(text);
        // A failure prints the whole decoded text, so the difference from the expected piece can
        // be seen.
        for (const auto& piece : c.contains) EXPECT_NE(text.find(piece), std::string::npos) << c.file << "\n" << text;
        for (const auto& piece : c.absent) EXPECT_EQ(text.find(piece), std::string::npos) << c.file << "\n" << text;
    }
}
