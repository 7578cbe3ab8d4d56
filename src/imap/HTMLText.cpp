// HTML flattening and snippets. Each step of htmlToText is a forward scanner that gives what
// replacing the matches of its regular expression would give, but in linear time: a backtracking
// engine retries a failed block or tag match from every later "<", which is quadratic on hostile
// HTML such as thousands of unclosed "<script" or "<" without ">".

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "core/Text.hpp"
#include "imap/HTMLText.hpp"

namespace mossgate::IMAPParser {
namespace {

constexpr std::size_t npos = std::string_view::npos;

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Matches the lower-case ASCII `name` at `pos` ignoring case, the way a case-insensitive regex
// does (so the long s U+017F matches "s"). Returns the end of the match or npos.
std::size_t matchName(std::string_view s, std::size_t pos, std::string_view name) {
    for (char want : name) {
        if (pos < s.size() && asciiLower(s[pos]) == want) {
            ++pos;
        } else if (want == 's' && s.substr(pos, 2) == "\xC5\xBF") {
            pos += 2;
        } else {
            return npos;
        }
    }
    return pos;
}

// Skips what `\s*` matches from `pos`.
std::size_t skipRegexSpace(std::string_view s, std::size_t pos) {
    while (pos < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c < 0x80) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                ++pos;
                continue;
            }
            return pos;
        }
        std::size_t next = pos;
        if (!text::isRegexSpace(text::nextScalar(s, next))) return pos;
        pos = next;
    }
    return pos;
}

// Rewrites a text in place from left to right. Every replacement is no longer than what it
// replaces, so the write position never passes the read position, and each pass of htmlToText
// needs no buffer of its own (large fresh buffers cost more in page faults than in copying).
class InPlace {
  public:
    explicit InPlace(std::string& text) : text_(text) {}

    // Keeps the text up to `begin`, then writes `with` in place of [begin, end).
    void replace(std::size_t begin, std::size_t end, std::string_view with) {
        keep(begin);
        std::memcpy(text_.data() + write_, with.data(), with.size());
        write_ += with.size();
        read_ = end;
    }

    void finish() {
        keep(text_.size());
        text_.resize(write_);
    }

  private:
    void keep(std::size_t upTo) {
        const std::size_t n = upTo - read_;
        if (write_ != read_ && n > 0) std::memmove(text_.data() + write_, text_.data() + read_, n);
        write_ += n;
        read_ = upTo;
    }

    std::string& text_;
    std::size_t read_ = 0, write_ = 0;
};

// "<name[^>]*>[\s\S]*?</name>" → " ", case-insensitive.
void removeBlocks(std::string& text, std::string_view name) {
    const std::string_view s = text;
    InPlace out(text);
    std::size_t search = 0;
    for (;;) {
        std::size_t open = search, afterName = npos;
        for (; open + 1 < s.size(); ++open) {
            // Cheap filter first: "<" and the name's first letter (or the lead byte of U+017F).
            if (s[open] != '<') continue;
            const char next = asciiLower(s[open + 1]);
            if (next != name[0] && next != '\xC5') continue;
            if ((afterName = matchName(s, open + 1, name)) != npos) break;
        }
        if (afterName == npos) break;
        const std::size_t gt = s.find('>', afterName);
        if (gt == npos) break;  // no later start can find a ">" either
        std::size_t closeEnd = npos;
        for (std::size_t at = s.find("</", gt + 1); at != npos; at = s.find("</", at + 1)) {
            const std::size_t end = matchName(s, at + 2, name);
            if (end != npos && end < s.size() && s[end] == '>') {
                closeEnd = end + 1;
                break;
            }
        }
        if (closeEnd == npos) break;  // no later start can find a closing tag either
        out.replace(open, closeEnd, " ");
        search = closeEnd;
    }
    out.finish();
}

// The end of "<\s*(br|/p|/div|/tr|/li|/h[1-6])\s*/?>" at `pos` (a "<"), or npos.
std::size_t matchLineBreakTag(std::string_view s, std::size_t pos) {
    std::size_t i = skipRegexSpace(s, pos + 1);
    std::size_t end = matchName(s, i, "br");
    if (end == npos && i < s.size() && s[i] == '/') {
        for (std::string_view name : {"p", "div", "tr", "li"}) {
            if ((end = matchName(s, i + 1, name)) != npos) break;
        }
        if (end == npos && i + 2 < s.size() && asciiLower(s[i + 1]) == 'h' && s[i + 2] >= '1' && s[i + 2] <= '6')
            end = i + 3;
    }
    if (end == npos) return npos;
    i = skipRegexSpace(s, end);
    if (i < s.size() && s[i] == '/') ++i;
    if (i < s.size() && s[i] == '>') return i + 1;
    return npos;
}

void replaceLineBreakTags(std::string& text) {
    const std::string_view s = text;
    InPlace out(text);
    for (std::size_t lt = s.find('<'); lt != npos; lt = s.find('<', lt + 1)) {
        // Only a blank, "b", "/" or a non-ASCII space can follow the "<" of a match.
        if (lt + 1 < s.size()) {
            const unsigned char next = static_cast<unsigned char>(s[lt + 1]);
            if (next != '/' && next != 'b' && next != 'B' && next < 0x80 && next != ' ' && (next < '\t' || next > '\r'))
                continue;
        }
        const std::size_t end = matchLineBreakTag(s, lt);
        if (end == npos) continue;
        out.replace(lt, end, "\n");
        lt = end - 1;
    }
    out.finish();
}

// "<[^>]+>" → " ".
void replaceTags(std::string& text) {
    const std::string_view s = text;
    InPlace out(text);
    for (std::size_t lt = s.find('<'); lt != npos; lt = s.find('<', lt + 1)) {
        const std::size_t gt = s.find('>', lt + 1);
        if (gt == npos) break;  // no later "<" has a ">" after it either
        if (gt == lt + 1) continue;
        out.replace(lt, gt + 1, " ");
        lt = gt;
    }
    out.finish();
}

struct NamedReference {
    std::string_view name;
    std::string_view text;
};

constexpr NamedReference kNamedReferences[] = {
    {"&amp;", "&"},        {"&lt;", "<"},          {"&gt;", ">"},        {"&quot;", "\""},
    {"&#39;", "'"},        {"&apos;", "'"},        {"&nbsp;", " "},      {"&mdash;", "\u2014"},
    {"&ndash;", "\u2013"}, {"&hellip;", "\u2026"}, {"&copy;", "\u00A9"}, {"&reg;", "\u00AE"},
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::optional<std::uint32_t> parseNumber(std::string_view digits, unsigned radix) {
    std::uint64_t value = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (d >= radix) return std::nullopt;
        value = value * radix + d;
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// One pass from left to right; what a reference produces is never read again.
void decodeReferences(std::string& text) {
    const std::string_view s = text;
    InPlace out(text);
    for (std::size_t i = s.find('&'); i != npos; i = s.find('&', i)) {
        bool replaced = false;
        for (const auto& ref : kNamedReferences) {
            if (s.substr(i, ref.name.size()) == ref.name) {
                out.replace(i, i + ref.name.size(), ref.text);
                i += ref.name.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        // "&#(x?[0-9A-Fa-f]+);"
        if (i + 1 < s.size() && s[i + 1] == '#') {
            std::size_t j = i + 2;
            const bool hex = j < s.size() && s[j] == 'x';
            if (hex) ++j;
            const std::size_t digitsBegin = j;
            while (j < s.size() && isHexDigit(s[j])) ++j;
            if (j > digitsBegin && j < s.size() && s[j] == ';') {
                const auto value = hex ? parseNumber(s.substr(digitsBegin, j - digitsBegin), 16)
                                       : parseNumber(s.substr(i + 2, j - (i + 2)), 10);
                // The shortest such reference ("&#0;") is as long as the longest character (4 bytes).
                if (value && *value < 0x110000 && (*value < 0xD800 || *value > 0xDFFF)) {
                    std::string character;
                    text::appendUTF8(character, static_cast<char32_t>(*value));
                    out.replace(i, j + 1, character);
                }
                i = j + 1;
                continue;
            }
        }
        ++i;  // any other "&" stays
    }
    out.finish();
}

}  // namespace

std::string htmlToText(std::string_view html) {
    std::string text = text::isValidUTF8(html) ? std::string(html) : text::decodeUTF8(html);
    for (std::string_view name : {"script", "style", "head"}) removeBlocks(text, name);
    replaceLineBreakTags(text);
    replaceTags(text);
    decodeReferences(text);
    return text;
}

Snippet snippet(std::string_view input, std::size_t maxChars) {
    const std::string valid = text::isValidUTF8(input) ? std::string(input) : text::decodeUTF8(input);
    // No-break spaces become blanks, then every run of white space one blank.
    std::string s;
    s.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        if (valid[i] == '\xC2' && i + 1 < valid.size() && valid[i + 1] == '\xA0') {
            s.push_back(' ');
            ++i;
        } else {
            s.push_back(valid[i]);
        }
    }
    const std::string collapsed = text::collapseWhitespace(s);
    const std::string_view trimmedText = text::trimmed(collapsed);
    const std::size_t cut = text::prefixLength(trimmedText, maxChars);
    if (cut >= trimmedText.size()) return {std::string(trimmedText), false};
    std::string out(text::trimmed(trimmedText.substr(0, cut)));
    out += "\u2026";
    return {std::move(out), true};
}

}  // namespace mossgate::IMAPParser
