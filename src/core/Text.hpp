#pragma once
// Unicode text services shared by every subsystem: lenient UTF-8 decoding, counting and
// cutting by user-perceived characters (grapheme clusters), case mapping, trimming and
// character classes. Backed by ICU; nothing else in the tree re-implements these.

#include <cstddef>
#include <string>
#include <string_view>

namespace mossgate::text {

// Valid UTF-8 from arbitrary bytes; every ill-formed sequence becomes U+FFFD.
std::string decodeUTF8(std::string_view bytes);
bool isValidUTF8(std::string_view bytes);

// Appends the UTF-8 form of a scalar value (surrogates and values past U+10FFFF give U+FFFD).
void appendUTF8(std::string& out, char32_t scalar);

// Reads one scalar from valid UTF-8 at `pos` and advances it; U+FFFD on a bad sequence.
char32_t nextScalar(std::string_view s, std::size_t& pos);

// User-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view s);
// The first `n` user-perceived characters, never cutting inside one (ill-formed input is
// repaired first, as by decodeUTF8).
std::string prefix(std::string_view s, std::size_t n);
// Byte length of the first `n` user-perceived characters of valid UTF-8.
std::size_t prefixLength(std::string_view s, std::size_t n);
// Byte offset of the first user-perceived character of valid UTF-8 `s` that equals
// `character` as a whole (an "@" carrying a combining mark is no "@"); npos when none.
std::size_t findCharacter(std::string_view s, std::string_view character);

// Full Unicode case mapping, not tied to a locale.
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Unicode canonical equivalence: precomposed and decomposed forms of one text compare equal.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// Character classes.
bool isWhitespace(char32_t c);           // blanks: Unicode Zs and tab
bool isNewline(char32_t c);              // U+000A..U+000D, U+0085, U+2028, U+2029
bool isWhitespaceOrNewline(char32_t c);  // White_Space and the newlines
bool isControl(char32_t c);              // general categories Cc and Cf
bool isRegexSpace(char32_t c);           // what `\s` matches: [\t\n\f\r\p{Z}] and U+000B, U+0085

// Trims white space and line breaks from both ends.
std::string_view trimmed(std::string_view s);
// Trims blanks (not line breaks) from both ends.
std::string_view trimmedWhitespace(std::string_view s);
// Every run of `\s` characters becomes one blank (what replacing "\s+" by " " gives).
std::string collapseWhitespace(std::string_view s);

}  // namespace mossgate::text
