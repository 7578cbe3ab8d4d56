/*
 * Implements the text helpers over UTF-8 byte strings. A hand-written decoder (sequenceLength,
 * badSubpartLength, nextScalar) checks and repairs UTF-8, and it feeds the UTF-16 conversions that
 * ICU case mapping, case-insensitive comparison and NFD normalization need. Grapheme counting,
 * prefixes and searches share forEachBoundary, which handles pure ASCII itself and otherwise runs
 * a per-thread ICU character break iterator over repaired text. Trimming and whitespace collapsing
 * step through scalars with nextScalar and classify them with ICU character properties.
 */
#include "core/Text.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <memory>
#include <vector>

namespace mossgate::text {
namespace {

// Substituted for every ill-formed sequence, for surrogate code points and for values past
// U+10FFFF.
constexpr char32_t kReplacement = 0xFFFD;

bool isASCII(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Length of the well-formed UTF-8 sequence at `pos`, or 0 when it is ill-formed.
std::size_t sequenceLength(std::string_view s, std::size_t pos, char32_t& out) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    const std::size_t left = s.size() - pos;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    auto cont = [&](std::size_t i) { return pos + i < s.size() && (byte(pos + i) & 0xC0) == 0x80; };
    // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80, an
    // overlong form.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        // Both `left` and cont() bound the reads, so a sequence cut short by the end of the string
        // gives 0 instead of reading past it.
        if (left < 2 || !cont(1)) return 0;
        out = (char32_t(b0 & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !cont(1) || !cont(2)) return 0;
        const unsigned char b1 = byte(pos + 1);
        // Example: E0 9F BF would decode to U+07FF, which fits in two bytes, so it is rejected as
        // overlong.
        if (b0 == 0xE0 && b1 < 0xA0) return 0;  // overlong
        if (b0 == 0xED && b1 > 0x9F) return 0;  // surrogate
        out = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !cont(1) || !cont(2) || !cont(3)) return 0;
        const unsigned char b1 = byte(pos + 1);
        if (b0 == 0xF0 && b1 < 0x90) return 0;  // overlong
        if (b0 == 0xF4 && b1 > 0x8F) return 0;  // past U+10FFFF
        out = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(byte(pos + 2) & 0x3F) << 6) |
              (byte(pos + 3) & 0x3F);
        return 4;
    }
    // Stray continuation bytes 0x80 to 0xBF and the lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF end up
    // here.
    return 0;
}

// Number of bytes a maximal ill-formed subpart covers, so one bad sequence gives one U+FFFD
// (the same substitution policy as the Unicode standard recommends).
std::size_t badSubpartLength(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    std::size_t need = 0;
    // `lo` and `hi` bound only the first continuation byte, using the same special ranges for E0,
    // ED, F0 and F4 as sequenceLength; later bytes are reset to the plain 80 to BF range.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        need = 1;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else
        return 1;
    // Example: E2 82 followed by 'A' gives 2, so both bytes become one U+FFFD and 'A' is read
    // next; E0 80 gives 1, because 80 is below E0's lower bound of A0, and the 80 then gives its
    // own U+FFFD.
    std::size_t len = 1;
    for (std::size_t i = 0; i < need && pos + len < s.size(); ++i) {
        const unsigned char b = byte(pos + len);
        if (b < lo || b > hi) break;
        lo = 0x80;
        hi = 0xBF;
        ++len;
    }
    return len;
}

std::u16string toUTF16(std::string_view s) {
    std::u16string out;
    // One unit per byte is enough, since every scalar takes at least as many UTF-8 bytes as UTF-16
    // units.
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        char32_t c = nextScalar(s, pos);
        // Example: U+1F600 minus 0x10000 is 0xF600, giving the pair D83D (0xD800 + 0x3D) and DE00
        // (0xDC00 + 0x200).
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::string fromUTF16(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Only a high surrogate followed by a low one is joined; a lone surrogate reaches
        // appendUTF8, which writes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUTF8(out, c);
    }
    return out;
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// One character break iterator per thread: opening one loads rules, which is far costlier
// than the segmentation itself.
UBreakIterator* characterIterator() {
    // Built once per thread on first use and closed by BreakIteratorCloser when the thread ends;
    // if ICU cannot open it, it stays null for that thread.
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(U_SUCCESS(status) ? it : nullptr);
    }();
    return iterator.get();
}

// Walks grapheme boundaries of valid UTF-8; calls `f(byteOffset)` for each boundary after the
// start until it returns false.
template <typename F>
void forEachBoundary(std::string_view s, F f) {
    if (s.empty()) return;
    if (isASCII(s)) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            // CR LF is one grapheme, so the ASCII path skips the LF and reports one boundary after
            // it: "a\r\nb" gives 1, 3 and 4.
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            if (!f(i + 1)) return;
        }
        return;
    }
    // `valid` stays empty for valid input, and repairing a non-empty ill-formed string never gives
    // an empty one, so the emptiness test picks the right text.
    const std::string valid = isValidUTF8(s) ? std::string() : decodeUTF8(s);
    const std::string_view input = valid.empty() ? s : std::string_view(valid);
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, input.data(), static_cast<int64_t>(input.size()), &status);
    UBreakIterator* it = characterIterator();
    // When the text or the iterator cannot be opened, no boundary is reported, so callers see zero
    // characters.
    if (U_FAILURE(status) || it == nullptr) {
        utext_close(ut);
        return;
    }
    // The thread's one iterator is bound to this call's text each time, which is why it can serve
    // every call on that thread.
    ubrk_setUText(it, ut, &status);
    if (U_SUCCESS(status)) {
        ubrk_first(it);
        // ubrk_first sets the position to 0 and ubrk_next moves past it, so 0 is never reported;
        // each value is the end offset of one grapheme.
        for (int32_t b = ubrk_next(it); b != UBRK_DONE; b = ubrk_next(it))
            if (!f(static_cast<std::size_t>(b))) break;
    }
    utext_close(ut);
}

}  // namespace

void appendUTF8(std::string& out, char32_t c) {
    // Example: U+00E9 gives C3 A9, that is 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char32_t nextScalar(std::string_view s, std::size_t& pos) {
    char32_t c = 0;
    const std::size_t len = sequenceLength(s, pos, c);
    if (len == 0) {
        // Skipping the whole bad subpart gives one replacement per broken sequence and always
        // advances at least one byte, so loops over nextScalar end.
        pos += badSubpartLength(s, pos);
        return kReplacement;
    }
    pos += len;
    return c;
}

bool isValidUTF8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c;
        const std::size_t len = sequenceLength(s, pos, c);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string decodeUTF8(std::string_view s) {
    // Valid input comes back as an unchanged copy.
    if (isValidUTF8(s)) return std::string(s);
    std::string out;
    // The spare bytes allow for growth, since one bad byte becomes the three bytes of U+FFFD.
    out.reserve(s.size() + 8);
    std::size_t pos = 0;
    while (pos < s.size()) appendUTF8(out, nextScalar(s, pos));
    return out;
}

std::size_t characterCount(std::string_view s) {
    std::size_t n = 0;
    forEachBoundary(s, [&](std::size_t) {
        ++n;
        return true;
    });
    return n;
}

std::size_t prefixLength(std::string_view s, std::size_t n) {
    if (n == 0) return 0;
    std::size_t count = 0, end = s.size();
    forEachBoundary(s, [&](std::size_t b) {
        if (++count == n) {
            end = b;
            return false;
        }
        return true;
    });
    return std::min(end, s.size());
}

std::size_t findCharacter(std::string_view s, std::string_view character) {
    std::size_t found = std::string_view::npos;
    // A plain substring search first rules out texts that cannot contain the character, before any
    // grapheme walk.
    if (character.empty() || s.find(character) == std::string_view::npos) return found;
    std::size_t start = 0;
    forEachBoundary(s, [&](std::size_t end) {
        // A match must cover exactly one grapheme from `start` to `end`, so an "@" inside a
        // cluster with a combining mark does not count.
        if (s.substr(start, end - start) == character) {
            found = start;
            return false;
        }
        start = end;
        return true;
    });
    return found;
}

std::string prefix(std::string_view s, std::size_t n) {
    // Boundaries of ill-formed input are found in its repaired form, so cut that one.
    if (!isValidUTF8(s)) {
        const std::string valid = decodeUTF8(s);
        return valid.substr(0, prefixLength(valid, n));
    }
    return std::string(s.substr(0, prefixLength(s, n)));
}

namespace {

// ASCII is mapped here; anything else goes through ICU in the root locale. The text comes back
// unchanged if ICU fails.
std::string caseMapped(std::string_view s, bool upper) {
    if (isASCII(s)) {
        std::string out(s);
        for (char& c : out) {
            if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    // u_strToUpper and u_strToLower share one signature, so a single pointer picks the direction;
    // "" selects the root locale.
    const auto map = upper ? u_strToUpper : u_strToLower;
    const std::u16string in = toUTF16(s);
    // Sixteen spare units cover common growth; on U_BUFFER_OVERFLOW_ERROR ICU has returned the
    // length it needs, and the second call uses exactly that.
    std::u16string out(in.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = map(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(len), u'\0');
        len = map(reinterpret_cast<UChar*>(out.data()), len, reinterpret_cast<const UChar*>(in.data()),
                  static_cast<int32_t>(in.size()), "", &status);
    }
    if (U_FAILURE(status)) return std::string(s);
    out.resize(static_cast<std::size_t>(len));
    return fromUTF16(out);
}

}  // namespace

std::string lowercased(std::string_view s) {
    return caseMapped(s, false);
}

std::string uppercased(std::string_view s) {
    return caseMapped(s, true);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // ICU's full default case folding is used, so "ß" and "SS" compare equal; an ICU error counts
    // as not equal.
    const std::u16string ua = toUTF16(a), ub = toUTF16(b);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t r = u_strCaseCompare(reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                                       reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()),
                                       U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && r == 0;
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    // Identical bytes are equal without ICU, and NFD leaves ASCII unchanged, so two different
    // ASCII strings can be unequal at once.
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return false;
    auto normalized = [&](std::string_view s) {
        const std::u16string in = toUTF16(s);
        UErrorCode st = U_ZERO_ERROR;
        // Three units per input unit plus one is the first guess, and an overflow is retried at
        // the size ICU reports; if normalization fails, that side is compared unnormalized.
        std::u16string out(in.size() * 3 + 1, u'\0');
        int32_t len = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                       reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &st);
        if (st == U_BUFFER_OVERFLOW_ERROR) {
            st = U_ZERO_ERROR;
            out.assign(static_cast<std::size_t>(len), u'\0');
            len = unorm2_normalize(nfd, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                   reinterpret_cast<UChar*>(out.data()), len, &st);
        }
        if (U_FAILURE(st)) return in;
        out.resize(static_cast<std::size_t>(len));
        return out;
    };
    return normalized(a) == normalized(b);
}

bool isWhitespace(char32_t c) {
    // Tab is added by hand because ICU classes it as a control character, not a Zs space.
    return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespaceOrNewline(char32_t c) {
    // Tab and the newlines are control characters in ICU, so they are tested directly before the
    // separator categories.
    if (c == '\t' || isNewline(c)) return true;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isControl(char32_t c) {
    const int8_t type = u_charType(static_cast<UChar32>(c));
    // Cf covers invisible format characters such as U+200D as well as the Cc controls.
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isRegexSpace(char32_t c) {
    // ICU's White_Space property.
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

namespace {

template <typename Pred>
std::string_view trimBy(std::string_view s, Pred pred) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        // nextScalar advances a copy, so `begin` only moves past a scalar the predicate accepts;
        // an ill-formed byte gives U+FFFD, which stops the trim.
        if (!pred(nextScalar(s, next))) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last scalar.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t probe = start;
        const char32_t c = nextScalar(s, probe);
        // If decoding from `start` does not end exactly at `end`, the tail is no single
        // well-formed scalar, and trimming stops there.
        if (probe != end || !pred(c)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

}  // namespace

std::string_view trimmed(std::string_view s) {
    return trimBy(s, isWhitespaceOrNewline);
}

std::string_view trimmedWhitespace(std::string_view s) {
    return trimBy(s, isWhitespace);
}

std::string collapseWhitespace(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool inRun = false;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        // Only space runs are rewritten; every other scalar is copied as its original bytes, so
        // ill-formed bytes pass through unrepaired. Example: "a \t\nb" gives "a b".
        const char32_t c = nextScalar(s, pos);
        if (isRegexSpace(c)) {
            if (!inRun) out.push_back(' ');
            inRun = true;
        } else {
            out.append(s.substr(start, pos - start));
            inRun = false;
        }
    }
    return out;
}

}  // namespace mossgate::text
