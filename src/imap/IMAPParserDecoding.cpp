// Header and body decoding: RFC 2047 encoded words, quoted-printable, base64 and charsets.

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>
#include <utility>

#include "core/Text.hpp"
#include "imap/IMAPParser.hpp"

namespace mossgate::IMAPParser {
namespace {

// Returns the value 0 to 15 of one hex digit in either case (for example 'c' gives 12), or -1 so
// callers can test for a digit with >= 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Index of a character in the standard base64 alphabet; every other character, '=' included, gives
// -1, so decodeBase64 checks for '=' itself before calling this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Deleter for unique_ptr, so a converter is closed when its cache slot is overwritten or when the
// thread's cache is destroyed.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Opening a converter costs more than converting a typical encoded word, and a mailbox uses few
// charsets, so each thread keeps the converters it used last. A converter comes back reset and
// stops at the first illegal, unassigned or truncated sequence.
class ConverterCache {
  public:
    // Looks up an exact converter name among the four slots. A hit is reset so no state from an
    // earlier, possibly stopped conversion carries over. A miss opens a new converter and puts it
    // in the round-robin slot. A failed open returns nullptr and leaves the cache unchanged. The
    // pointer stays valid only until a later miss evicts its slot.
    UConverter* get(const char* name) {
        for (auto& entry : entries_) {
            if (entry.converter && entry.name == name) {
                ucnv_reset(entry.converter.get());
                return entry.converter.get();
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
        if (U_FAILURE(status) || !converter) return nullptr;
        // With the stop callback, ucnv_toUnicode reports an error on an invalid sequence instead
        // of substituting, which is what makes convertStrict strict.
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) return nullptr;
        // Evicts in insertion order: with next_ at 3, a fifth distinct name replaces slot 3 and
        // next_ wraps to 0.
        Entry& slot = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        slot.name = name;
        slot.converter = std::move(converter);
        return slot.converter.get();
    }

  private:
    struct Entry {
        std::string name;
        std::unique_ptr<UConverter, ConverterCloser> converter;
    };
    std::array<Entry, 4> entries_;
    std::size_t next_ = 0;
};

// Converts with ICU, so a conversion counts only when every byte is valid in the encoding.
std::optional<std::string> convertStrict(std::string_view data, const char* converterName) {
    // thread_local gives each thread its own cache, so no locking is needed and converters are
    // never shared across threads.
    thread_local ConverterCache converters;
    UConverter* const converter = converters.get(converterName);
    if (converter == nullptr) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;

    std::u16string units;
    units.reserve(data.size() + 16);
    std::array<UChar, 4096> chunk;
    const char* source = data.data();
    const char* sourceEnd = data.data() + data.size();
    for (;;) {
        UChar* target = chunk.data();
        status = U_ZERO_ERROR;
        // Flush is true because all input is passed at once, so a sequence cut off at the end
        // counts as an error. U_BUFFER_OVERFLOW_ERROR only means the 4096-unit chunk filled; the
        // units written so far are appended, and the next pass resumes from the advanced source
        // pointer.
        ucnv_toUnicode(converter, &target, chunk.data() + chunk.size(), &source, sourceEnd, nullptr, true, &status);
        units.append(reinterpret_cast<const char16_t*>(chunk.data()), static_cast<std::size_t>(target - chunk.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(status)) return std::nullopt;
        break;
    }

    std::string out;
    // Each UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four bytes for
    // two units, so this size always suffices; the string is then cut to the written length.
    out.resize(units.size() * 3);
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                       reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Maps each byte to the code point of the same value, so it cannot fail and serves as the last
// fallback; for example 0xE9 becomes two UTF-8 bytes.
std::string latin1ToUTF8(std::string_view data) {
    std::string out;
    out.reserve(data.size() + data.size() / 4);
    for (unsigned char c : data) text::appendUTF8(out, c);
    return out;
}

// Handles the three simplest encodings without ICU and gives nothing when the bytes are not valid
// in the named encoding.
std::optional<std::string> convert(std::string_view data, const std::string& encoding) {
    if (encoding == "UTF-8") {
        if (text::isValidUTF8(data)) return std::string(data);
        return std::nullopt;
    }
    if (encoding == "US-ASCII") {
        for (unsigned char c : data)
            if (c >= 0x80) return std::nullopt;
        return std::string(data);
    }
    if (encoding == "ISO-8859-1") return latin1ToUTF8(data);
    return convertStrict(data, encoding.c_str());
}

struct CharsetAlias {
    std::string_view name;
    const char* encoding;
};

// Keys are lower case because stringEncoding lowercases the name before searching; this table is
// consulted before the IANA lookup, so its mappings win.
constexpr CharsetAlias kCharsets[] = {
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"us-ascii", "US-ASCII"},
    {"ascii", "US-ASCII"},
    {"iso-8859-1", "ISO-8859-1"},
    {"latin1", "ISO-8859-1"},
    {"latin-1", "ISO-8859-1"},
    {"8859_1", "ISO-8859-1"},
    {"iso-8859-2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"windows-1252", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"windows-1251", "windows-1251"},
    {"cp1251", "windows-1251"},
    {"shift_jis", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"x-sjis", "Shift_JIS"},
    {"euc-jp", "EUC-JP"},
    {"eucjp", "EUC-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    // ICU's UTF-16 reads a byte-order mark and assumes big-endian without one.
    {"utf-16", "UTF-16"},
    {"utf-16le", "UTF-16"},
    {"utf-16be", "UTF-16"},
    {"gb2312", "GB18030"},
    {"gbk", "GB18030"},
    {"gb18030", "GB18030"},
};

}  // namespace

// Decodes an escape made of '=' and two hex digits in either case ("=3D" gives '='). It drops soft
// line breaks written as "=" CR LF or "=" LF. A '=' that starts neither is kept as is, so
// "a=3Db=\r\nc" becomes "a=bc" and "x=zz" stays "x=zz".
std::string decodeQuotedPrintable(std::string_view data, bool underscoreAsSpace) {
    std::string out;
    out.reserve(data.size());
    std::size_t i = 0;
    while (i < data.size()) {
        const char c = data[i];
        if (c == '_' && underscoreAsSpace) {
            out.push_back(' ');
            ++i;
        } else if (c == '=') {
            if (i + 2 < data.size() && hexValue(data[i + 1]) >= 0 && hexValue(data[i + 2]) >= 0) {
                out.push_back(static_cast<char>(hexValue(data[i + 1]) * 16 + hexValue(data[i + 2])));
                i += 3;
            } else if (i + 2 < data.size() && data[i + 1] == '\r' && data[i + 2] == '\n') {
                i += 3;
            } else if (i + 1 < data.size() && data[i + 1] == '\n') {
                i += 2;
            } else {
                out.push_back('=');
                ++i;
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::optional<std::string> decodeBase64(std::string_view data) {
    // Two passes over the input: the count of symbols decides validity of the length before any
    // output is made, and no filtered copy is needed.
    std::size_t symbols = 0;
    for (char c : data)
        if (c == '=' || base64Value(c) >= 0) ++symbols;
    if (symbols % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(symbols / 4 * 3);
    const std::size_t lastQuantum = symbols / 4 - 1;  // unused when there are no symbols
    std::size_t seen = 0;
    unsigned v[4] = {0, 0, 0, 0};
    int padding = 0;
    for (char c : data) {
        // -2 marks padding so it can be told apart from -1, a byte that is skipped.
        const int value = c == '=' ? -2 : base64Value(c);
        if (value == -1) continue;
        const std::size_t k = seen % 4;
        if (value == -2) {
            // Padding only at the end of the last quantum: "xx==" or "xxx=".
            if (seen / 4 != lastQuantum || k < 2) return std::nullopt;
            ++padding;
            v[k] = 0;
        } else {
            // Once padding has been seen, any further alphabet symbol makes the input invalid.
            if (padding > 0) return std::nullopt;
            v[k] = static_cast<unsigned>(value);
        }
        ++seen;
        if (k < 3) continue;
        // Packs four 6-bit values into 24 bits and emits one byte fewer per padding symbol; "TQ=="
        // gives 19 and 16, whose first byte is 77, and with two pads only that byte is written.
        const unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>((triple >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((triple >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(triple & 0xFF));
    }
    return out;
}

// Names are compared in lower case, so "UTF-8" and "Utf-8" both hit the table; every failed path
// returns "UTF-8" rather than an empty name.
std::string stringEncoding(const std::optional<std::string>& charset) {
    if (!charset) return "UTF-8";
    const std::string name = text::lowercased(*charset);
    for (const auto& alias : kCharsets)
        if (alias.name == name) return alias.encoding;
    // ICU reads options after a comma in a converter name; an IANA name never has one.
    if (name.empty() || name.size() > 64 || name.find_first_of(std::string_view(",\0", 2)) != std::string::npos)
        return "UTF-8";
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns the returned canonical name, so it is copied into the result string before
    // returning.
    const char* canonical = ucnv_getCanonicalName(name.c_str(), "IANA", &status);
    if (U_FAILURE(status) || canonical == nullptr || *canonical == '\0') return "UTF-8";
    return canonical;
}

// Tries the labelled encoding first, then UTF-8, then ISO 8859-1, so it always returns text. For
// example, UTF-8 bytes labelled us-ascii fail the ASCII check on the first byte of 0x80 or above
// and are then kept as valid UTF-8.
std::string decodeCharset(std::string_view data, const std::optional<std::string>& charset) {
    const std::string encoding = stringEncoding(charset);
    if (auto text = convert(data, encoding)) return *std::move(text);
    // When the encoding is already UTF-8, the failed conversion was exactly this validity check,
    // so it is not repeated.
    if (encoding != "UTF-8" && text::isValidUTF8(data)) return std::string(data);
    return latin1ToUTF8(data);
}

// The transfer-encoding name is matched in any case. Base64 that does not decode is passed on as
// its raw bytes instead of being dropped.
std::string decodeText(std::string_view data, std::string_view encoding, const std::optional<std::string>& charset) {
    const std::string transfer = text::lowercased(encoding);
    if (transfer == "base64") {
        if (auto bytes = decodeBase64(data)) return decodeCharset(*bytes, charset);
        return decodeCharset(data, charset);
    }
    if (transfer == "quoted-printable") return decodeCharset(decodeQuotedPrintable(data, false), charset);
    return decodeCharset(data, charset);
}

// Expects the encoding letter already upper-cased. Invalid base64 falls back to the raw encoded
// text, and an unknown letter leaves the text undecoded.
std::string decodeEncodedWord(std::string_view charset, std::string_view encoding, std::string_view encodedText) {
    std::string bytes;
    if (encoding == "B") {
        auto decoded = decodeBase64(encodedText);
        bytes = decoded ? *std::move(decoded) : std::string(encodedText);
    } else if (encoding == "Q") {
        bytes = decodeQuotedPrintable(encodedText, true);
    } else {
        bytes = std::string(encodedText);
    }
    return decodeCharset(bytes, std::string(charset));
}

namespace {

// The three views point into the searched string and are valid only while it lives.
struct EncodedWord {
    std::size_t begin, end;  // [begin, end) in the text
    std::string_view charset, encoding, encodedText;
};

// The leftmost match of =\?([^?]+)\?([BbQq])\?([^?]*)\?= starting at or after `from`. Each
// attempt scans forward to the next "?", and a failed attempt skips past what it read that
// cannot start a match, so the whole search stays linear.
std::optional<EncodedWord> findEncodedWord(std::string_view s, std::size_t from) {
    std::size_t start = from;
    while ((start = s.find("=?", start)) != std::string_view::npos) {
        const std::size_t charsetBegin = start + 2;
        const std::size_t q1 = s.find('?', charsetBegin);
        // Without any '?' after this point, no later "=?" can complete a word either, so the
        // search ends at once.
        if (q1 == std::string_view::npos) return std::nullopt;
        if (q1 > charsetBegin && q1 + 2 < s.size()) {
            const char letter = s[q1 + 1];
            if ((letter == 'B' || letter == 'b' || letter == 'Q' || letter == 'q') && s[q1 + 2] == '?') {
                const std::size_t textBegin = q1 + 3;
                const std::size_t q3 = s.find('?', textBegin);
                if (q3 == std::string_view::npos) return std::nullopt;
                if (q3 + 1 < s.size() && s[q3 + 1] == '=')
                    return EncodedWord{start, q3 + 2, s.substr(charsetBegin, q1 - charsetBegin), s.substr(q1 + 1, 1),
                                       s.substr(textBegin, q3 - textBegin)};
            }
        }
        // Advancing by one rather than past the failed attempt lets a nested start be found: in
        // "=?=?utf-8?Q?a?=" the attempt at 0 fails on 'u' and the next attempt matches at 2.
        ++start;
    }
    return std::nullopt;
}

}  // namespace

// Text between two encoded words is dropped when it is only blanks, while text before the first
// word and after the last one is kept. "=?UTF-8?Q?a?= =?UTF-8?Q?b?=" gives "ab", and "x
// =?UTF-8?Q?a?= y" gives "x a y".
std::optional<std::string> decodeRFC2047(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view s = *text;
    // With no "=?" there can be no encoded word, so the text comes back unchanged without building
    // a copy piece by piece.
    if (s.find("=?") == std::string_view::npos) return text;
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    bool first = true;
    while (auto word = findEncodedWord(s, pos)) {
        const std::string_view between = s.substr(pos, word->begin - pos);
        if (first || !text::trimmed(between).empty()) out.append(between);
        // The match accepts either letter case, but decodeEncodedWord compares only against "B"
        // and "Q", so the letter is upper-cased here.
        const char letter = word->encoding[0] == 'b' ? 'B' : word->encoding[0] == 'q' ? 'Q' : word->encoding[0];
        out += decodeEncodedWord(word->charset, std::string_view(&letter, 1), word->encodedText);
        pos = word->end;
        first = false;
    }
    out.append(s.substr(pos));
    return out;
}

}  // namespace mossgate::IMAPParser
