/*
 * Checks IMAPParser::htmlToText against fixed cases, against a slower reference built from ICU
 * regular expressions, and on large inputs, and checks IMAPParser::snippet. The reference first
 * replaces each script, style or head block with a space. It then turns line-ending tags into
 * newlines and every other tag into a space, and finally decodes a fixed set of named references
 * and numeric references in one pass. Each fixed case goes through both functions, so the
 * reference is itself pinned to the expected text. A seeded random test then requires the two to
 * agree on thousands of generated strings.
 */
#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <random>

#include "imap/HTMLText.hpp"

using namespace mossgate;

namespace {

// The flattening written with ICU regular expressions, step by step, to check that the linear
// scanners give exactly the same text.
std::string referenceHtmlToText(const std::string& html) {
    // The passes work on a UTF-16 string, so patterns match characters rather than bytes; the
    // result is turned back into UTF-8 at the end.
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(html);
    // Compiling the case-insensitive patterns is slow: keep them.
    static std::map<std::string, std::unique_ptr<icu::RegexPattern>> compiled;
    // Rewrites s in place, so the order of the calls below is part of the flattening.
    auto replaceAll = [&](const std::string& pattern, uint32_t flags, const char* with) {
        UErrorCode status = U_ZERO_ERROR;
        auto& entry = compiled[pattern];
        // Compiles only on the first use of a pattern; a compile failure shows up through status
        // in the check below.
        if (!entry) entry.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), flags, status));
        std::unique_ptr<icu::RegexMatcher> matcher(entry->matcher(s, status));
        s = matcher->replaceAll(icu::UnicodeString::fromUTF8(with), status);
        // Any ICU failure fails the current test and names the pattern that caused it.
        EXPECT_TRUE(U_SUCCESS(status)) << pattern;
    };
    for (const char* name : {"script", "style", "head"}) {
        // The lazy "*?" pairs each opening tag with the nearest closing one.
        // "<script>a</script>b</script>" becomes " b" followed by a stray "</script>", which the
        // generic tag pass later turns into a space, giving " b ". A block that never closes is
        // left alone and its tags are replaced one by one, so "<script>never closed<p>x</p>" ends
        // as " never closed x\n".
        const std::string pattern = std::string("<") + name + "[^>]*>[\\s\\S]*?</" + name + ">";
        replaceAll(pattern, UREGEX_CASE_INSENSITIVE, " ");
    }
    // Only br and closing p, div, tr, li and h1 to h6 end a line, with spaces allowed inside.
    // "<h1>T</h1><h7>U</h7>" gives " T\n U ", because both h7 tags fall to the next pass. "<br
    // clear=all>" carries an attribute, so it does not match and becomes a space.
    replaceAll("<\\s*(br|/p|/div|/tr|/li|/h[1-6])\\s*/?>", UREGEX_CASE_INSENSITIVE, "\n");
    // The "+" needs at least one character between the brackets, so "a<>b" stays as it is. In "a <
    // b and c > d", the whole span from "<" to ">" is one tag and collapses to a single space,
    // giving "a   d".
    replaceAll("<[^>]+>", 0, " ");

    UErrorCode status = U_ZERO_ERROR;
    // Named references match case-sensitively, so "&AMP;" is kept. The decimal form accepts hex
    // digits, so "&#6A;" matches here and is rejected by the digit check below. "&#X3C;" never
    // matches, because only a lowercase x is allowed.
    icu::RegexMatcher refs(icu::UnicodeString::fromUTF8(
                               "&(amp|lt|gt|quot|#39|apos|nbsp|mdash|ndash|hellip|copy|reg);|&#(x?[0-9A-Fa-f]+);"),
                           0, status);
    // References are decoded once, after all tag passes, and the output is not scanned again:
    // "&amp;lt;" yields "&lt;", not "<".
    refs.reset(s);
    icu::UnicodeString out;
    // copied is the index in s up to which text has already been moved to out.
    int32_t copied = 0;
    while (refs.find()) {
        const int32_t start = refs.start(status), end = refs.end(status);
        out.append(s, copied, start - copied);
        copied = end;
        const icu::UnicodeString named = refs.group(1, status);
        // Group 1 starts at -1 when the numeric alternative matched instead.
        if (refs.start(1, status) >= 0) {
            static const std::pair<const char*, const char*> table[] = {
                {"amp", "&"},        {"lt", "<"},          {"gt", ">"},        {"quot", "\""},
                {"#39", "'"},        {"apos", "'"},        {"nbsp", " "},      {"mdash", "\u2014"},
                {"ndash", "\u2013"}, {"hellip", "\u2026"}, {"copy", "\u00A9"}, {"reg", "\u00AE"},
            };
            for (const auto& [name, text] : table)
                if (named == icu::UnicodeString::fromUTF8(name)) out.append(icu::UnicodeString::fromUTF8(text));
            continue;
        }
        std::string group;
        refs.group(2, status).toUTF8String(group);
        unsigned long long value = 0;
        bool ok = true;
        // The pattern allows only a lowercase x, so its presence alone selects base 16.
        const bool hex = group[0] == 'x';
        for (char c : hex ? group.substr(1) : group) {
            // Every character is read as a hex digit; in decimal mode a letter marks the reference
            // invalid.
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
            if (!hex && d >= 10) ok = false;
            value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
            // The loop stops as soon as the value passes 32 bits, so long digit runs cannot
            // overflow the 64-bit accumulator. Both "&#99999999999;" and "&#4294967296;" are kept
            // as written.
            if (value > 0xFFFFFFFFull) ok = false;
            if (!ok) break;
        }
        // Only Unicode scalar values are decoded. "&#xD800;" and "&#x110000;" are kept as written,
        // while leading zeros are fine: "&#0060;" gives "<".
        if (ok && value < 0x110000 && (value < 0xD800 || value > 0xDFFF))
            out.append(static_cast<UChar32>(value));
        else
            out.append(s, start, end - start);
    }
    // Copies whatever follows the last reference, or the whole string when there was none.
    out.append(s, copied, s.length() - copied);
    std::string result;
    out.toUTF8String(result);
    return result;
}

}  // namespace

// Each case is checked against the production function and the reference alike, so a wrong
// expectation fails on both sides.
TEST(HTMLToText, Cases) {
    struct Case {
        std::string html, text;
    } cases[] = {
        {"<style>p{}</style>A<script>x()</script>B", " A B"},
        {"<SCRIPT type=x>alert(1)</SCRIPT>ok", " ok"},
        {"<script>a</script>b</script>", " b "},
        {"<script>never closed<p>x</p>", " never closed x\n"},
        {"<head><title>T</title></head><body>x</body>", "  x "},
        {"<p>One</p><p>Two</p>", " One\n Two\n"},
        {"a<br>b<br/>c<BR />d< br >e<br clear=all>f", "a\nb\nc\nd\ne f"},
        {"<h1>T</h1><h7>U</h7><li>V</li></TR></Div>", " T\n U  V\n\n\n"},
        {"a<>b", "a<>b"},
        {"a < b and c > d", "a   d"},
        {"1 < 2", "1 < 2"},
        {"&amp;lt; &lt; &#60; &#x3C; &#X3C; &#6A; &#xD800; &#x110000; &AMP; &nbsp;&copy;&reg;",
         "&lt; < < < &#X3C; &#6A; &#xD800; &#x110000; &AMP;  \u00A9\u00AE"},
        {"&quot;&#39;&apos;&mdash;&ndash;&hellip;", "\"''\u2014\u2013\u2026"},
        {"&#99999999999; &#4294967296; &#0060; &#x1F600; & &; &#; &#x;",
         "&#99999999999; &#4294967296; < \U0001F600 & &; &#; &#x;"},
        {"&&amp;", "&&"},
        {"<\xC5\xBF"
         "cript>hidden</script>shown",
         " shown"},  // long s matches s ignoring case
        {"tab\tand\n\nlines  kept", "tab\tand\n\nlines  kept"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IMAPParser::htmlToText(c.html), c.text) << c.html;
        EXPECT_EQ(referenceHtmlToText(c.html), c.text) << "reference: " << c.html;
    }
}

TEST(HTMLToText, SameAsTheRegularExpressions) {
    const char* pieces[] = {"<",   ">",  "/",   "script",   "SCRIPT",   "style",    "head",     "br",
                            "BR",  "p",  "div", "tr",       "li",       "h1",       "h6",       "h7",
                            " ",   "\n", "\t",  "&",        "#",        "x",        "X",        "amp;",
                            "lt;", "60", "3C",  ";",        "a",        "\xC5\xBF", "\xC2\xA0", "\xE3\x80\x80",
                            "=",   "\"", "</",  "<script>", "</script>"};
    // A fixed seed makes any failing string reproducible, and ASSERT stops at the first mismatch
    // and prints that string.
    std::mt19937 random(20240601);
    // Lengths start at zero, so the empty string is among the inputs.
    std::uniform_int_distribution<std::size_t> length(0, 24), piece(0, std::size(pieces) - 1);
    for (int round = 0; round < 4000; ++round) {
        std::string html;
        for (std::size_t n = length(random); n > 0; --n) html += pieces[piece(random)];
        ASSERT_EQ(IMAPParser::htmlToText(html), referenceHtmlToText(html)) << html;
    }
}

// The outputs below must stay exact even at these sizes. "<script x" repeated has no ">", so
// nothing counts as a tag and the text passes through unchanged; the same holds for a long run of
// "<".
TEST(HTMLToText, HostileInputIsHandled) {
    std::string unclosed;
    for (int i = 0; i < 20000; ++i) unclosed += "<script x";
    EXPECT_EQ(IMAPParser::htmlToText(unclosed), unclosed);
    std::string opens(100000, '<');
    EXPECT_EQ(IMAPParser::htmlToText(opens), opens);
    std::string scripts;
    // Every opening pairs lazily with the single closing tag at the end, so the whole input is one
    // block and becomes one space.
    for (int i = 0; i < 20000; ++i) scripts += "<script>a";
    scripts += "</script>";
    EXPECT_EQ(IMAPParser::htmlToText(scripts), " ");
    // Invalid UTF-8 comes out as valid text.
    EXPECT_EQ(IMAPParser::htmlToText("a\xFF<b>"), "a\xEF\xBF\xBD ");
}

TEST(Snippet, Cases) {
    const std::string thumbs = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up + skin tone: one character
    const std::string eAcute = "e\xCC\x81";                         // e + combining acute: one character
    struct Case {
        std::string text;
        std::size_t maxChars;
        // The expected text and whether it was cut.
        IMAPParser::Snippet snippet;
    } cases[] = {
        {"", 10, {"", false}},
        {" \n\t\u00A0 ", 10, {"", false}},
        {"", 0, {"", false}},
        {"abc", 0, {"\u2026", true}},
        {"abcde", 5, {"abcde", false}},
        {"abcdef", 5, {"abcde\u2026", true}},
        {"abcd efgh", 5, {"abcd\u2026", true}},
        {"  Hello,\r\n\n  world\u00A0\u00A0again\t ", 100, {"Hello, world again", false}},
        {"a\u3000\u2028b", 10, {"a b", false}},
        {thumbs + thumbs + thumbs, 2, {thumbs + thumbs + "\u2026", true}},
        {eAcute + eAcute + eAcute, 3, {eAcute + eAcute + eAcute, false}},
        {eAcute + eAcute + eAcute, 1, {eAcute + "\u2026", true}},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, {"\xE6\x97\xA5\xE6\x9C\xAC\u2026", true}},
    };
    for (const auto& c : cases) EXPECT_EQ(IMAPParser::snippet(c.text, c.maxChars), c.snippet) << c.text;
}
