/*
 * Turns IMAP response lines into tokens and mail records. The Tokenizer flattens a logical line,
 * whose literals the line reader has already inlined, into an IMAPTokenList. parseList,
 * parseEnvelope, parseBodyStructure, parseFetchItems, parseSearchUIDs and parseCapabilities then
 * read that list, and each span overload first wraps its tokens with IMAPTokenList::of.
 * parseCompletion checks the raw tagged line instead. fetchBodySection walks one FETCH line byte
 * by byte, so a body keeps the bytes the server sent, where the tokenizer would have repaired them
 * into UTF-8. trailingLiteralLength tells the line reader whether a line goes on past its CR LF.
 */
#include "imap/IMAPParser.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "core/Text.hpp"

namespace mossgate::IMAPParser {
namespace {

using Token = IMAPTokenList::Token;
using Elements = IMAPTokenList::Elements;

// Tests eight bytes per step: a word with any high bit set holds a byte of 0x80 or more. The tail
// of fewer than eight bytes is checked one by one, and memcpy reads the word without needing
// alignment.
bool isASCII(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII `s` equals the ASCII word `upperWord` (upper case) ignoring ASCII case.
bool asciiEqualsUpper(std::string_view s, std::string_view upperWord) {
    // Only s is upper-cased, so upperWord must already be upper case: "uid" matches "UID" but
    // never "Uid".
    if (s.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (asciiUpper(s[i]) != upperWord[i]) return false;
    return true;
}

// `s` equals the upper-case ASCII word `upperWord` ignoring case. Response keywords are ASCII;
// the full Unicode comparison only runs on the rare non-ASCII text.
bool equalsIgnoringCase(std::string_view s, std::string_view upperWord) {
    if (isASCII(s)) return asciiEqualsUpper(s, upperWord);
    return text::equalsIgnoringCase(s, upperWord);
}

// `s` lower-cased equals the lower-case ASCII word.
bool lowercasedEquals(std::string_view s, std::string_view lowerWord) {
    // ASCII lower-casing keeps the length, so a size mismatch rejects at once. Other text goes
    // through text::lowercased before the whole comparison.
    if (!isASCII(s)) return text::lowercased(s) == lowerWord;
    if (s.size() != lowerWord.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (asciiLower(s[i]) != lowerWord[i]) return false;
    return true;
}

// A null token, such as a position past the end from firstElements, gives false rather than being
// dereferenced.
bool textEqualsIgnoringCase(const Token* token, std::string_view upperWord) {
    return token != nullptr && token->hasText() && equalsIgnoringCase(token->text, upperWord);
}

// A null token and a token without text both give nothing, so a missing field and a field without
// text read alike.
std::optional<std::string> optionalText(const Token* token) {
    if (token == nullptr || !token->hasText()) return std::nullopt;
    return std::string(token->text);
}

// The first elements, up to N of them, in one pass; the rest of the array stays null.
template <std::size_t N>
std::array<const Token*, N> firstElements(Elements elements) {
    // Value-initialised, so positions past the last element stay nullptr. Callers test the highest
    // index they need (parseList checks t[4]) to know that every lower one exists.
    std::array<const Token*, N> out{};
    std::size_t n = 0;
    for (auto it = elements.begin(); it != elements.end() && n < N; ++it) out[n++] = &*it;
    return out;
}

// ---- Tokenizer ---------------------------------------------------------------------------------

constexpr std::uint64_t ones = 0x0101010101010101ull;

// Non-zero when one of the eight bytes of `word` is zero.
constexpr std::uint64_t hasZeroByte(std::uint64_t word) {
    // Subtracting one from each byte sets the high bit of a byte that was zero, and ~word clears
    // it for bytes that already had it. For example, 0x00 becomes 0xFF, and ~0x00 keeps that high
    // bit. The result is non-zero exactly when some byte is zero.
    return (word - ones) & ~word & (ones * 0x80);
}

// Bytes that end an atom: space, tab, quote, both parentheses and '{'. Brackets, CR and LF are not
// in the table, so "BODY[TEXT]" stays one atom.
constexpr std::array<bool, 256> atomDelimiters = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view(" \t\"(){")) table[c] = true;
    return table;
}();

// One forward pass over the line: pos_ only grows, each '(' records its list in open_ and the
// matching ')' closes it. Lists still open at the end are closed too, so the result is always
// balanced.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view line) : line_(line) {}

    // Whitespace between tokens is skipped, and every other byte starts a token or a list edge.
    // The reserve comes to 108 tokens for a 400-byte line and reaches its cap of 1024 at 4064
    // bytes.
    IMAPTokenList run() {
        // About one token per eight bytes in real replies; a line that is mostly one literal
        // should not reserve for its bytes.
        out_.reserve(std::min<std::size_t>(line_.size() / 4 + 8, 1024));
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == ' ' || c == '\t') {
                ++pos_;
            } else if (c == ')') {
                ++pos_;
                // ')' is handled before the token cap, so lists opened before the cap still close
                // in order.
                if (depth_ > 0) out_.closeList(open_[--depth_]);  // a ")" that closes nothing is skipped
            } else if (out_.size() >= maxTokens) {
                break;  // a token's size must fit its field: keep what was read so far
            } else if (c == '(') {
                if (depth_ >= maxNestingDepth) break;  // too deep: keep what was read so far
                ++pos_;
                // open_ keeps the list's token for its ')'. The depth check just above keeps open_
                // in bounds.
                open_[depth_++] = out_.openList();
            } else if (c == '"') {
                readQuoted();
            } else if (c == '{') {
                readLiteral();
            } else {
                readAtom();
            }
        }
        while (depth_ > 0) out_.closeList(open_[--depth_]);
        // run moves out_ out, so each Tokenizer yields one result.
        return std::move(out_);
    }

  private:
    // Once out_ holds this many tokens, run stops at the next byte that would start anything other
    // than a ')'.
    static constexpr std::size_t maxTokens = std::numeric_limits<std::uint32_t>::max() - 1;

    // Bytes of the line as a token text: a view when they are valid UTF-8, else a repaired copy.
    // The scanners that already know the bytes are ASCII say so.
    void addText(IMAPToken::Kind kind, std::string_view bytes, bool knownASCII = false) {
        // Invalid UTF-8 is not refused: the token then owns what text::decodeUTF8 makes of the
        // bytes. Valid text stays a view into the line.
        if (knownASCII || isASCII(bytes) || text::isValidUTF8(bytes))
            out_.add(kind, bytes);
        else
            out_.addOwned(kind, text::decodeUTF8(bytes));
    }

    // For text already copied out of the line, such as a quoted string with its escapes undone. It
    // is moved in whole when valid.
    void addOwnedText(IMAPToken::Kind kind, std::string bytes) {
        if (isASCII(bytes) || text::isValidUTF8(bytes))
            out_.addOwned(kind, std::move(bytes));
        else
            out_.addOwned(kind, text::decodeUTF8(bytes));
    }

    // Two paths. Without a backslash, the text is a slice of the line. At the first backslash, the
    // bytes so far are copied and the rest is unescaped into that copy. A string whose closing
    // quote never comes runs to the end of the line and is still added.
    void readQuoted() {
        ++pos_;  // opening quote
        const std::size_t start = pos_;
        // Fast path: no backslash before the closing quote, so the text is a slice of the line.
        std::size_t i = start;
        // The word loop only passes words without high bits, so only the byte loop feeds seen.
        // seen < 0x80 then means the whole slice is ASCII.
        unsigned char seen = 0;
        // Eight bytes at a time while none is a quote, a backslash or non-ASCII.
        for (; i + 8 <= line_.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, line_.data() + i, 8);
            // XOR with a repeated quote or backslash turns a matching byte into zero, which
            // hasZeroByte finds, and the third term catches a high bit. On any hit, i stays at
            // that word's start for the byte loop.
            if (hasZeroByte(word ^ (ones * '"')) | hasZeroByte(word ^ (ones * '\\')) | (word & (ones * 0x80))) break;
        }
        for (; i < line_.size(); ++i) {
            const char c = line_[i];
            if (c == '"') {
                pos_ = i + 1;
                addText(IMAPToken::Kind::string, line_.substr(start, i - start), seen < 0x80);
                return;
            }
            // i still points at the backslash, so the loop below copies the bytes before it and
            // handles the escape.
            if (c == '\\') break;
            seen |= static_cast<unsigned char>(c);
        }
        std::string bytes(line_.substr(start, i - start));
        pos_ = i;
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                break;
            }
            // A backslash takes the next byte as it is, so backslash-quote gives a quote. A
            // backslash that is the line's last byte is kept as itself.
            if (c == '\\' && pos_ + 1 < line_.size()) {
                bytes.push_back(line_[pos_ + 1]);
                pos_ += 2;
                continue;
            }
            bytes.push_back(c);
            ++pos_;
        }
        addOwnedText(IMAPToken::Kind::string, std::move(bytes));
    }

    // Reads the count between the braces, steps over an optional CR LF and takes that many bytes
    // as a string token. Non-digits inside the braces are skipped, so "{5+}" counts 5.
    void readLiteral() {
        ++pos_;  // "{"
        const std::size_t close = line_.find('}', pos_);
        // With no closing brace, an empty string token is added and the rest of the line is
        // consumed.
        if (close == std::string_view::npos) {
            pos_ = line_.size();
            out_.add(IMAPToken::Kind::string, {});
            return;
        }
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        std::uint64_t count = 0;
        bool overflow = false;
        for (std::size_t i = pos_; i < close; ++i) {
            const char c = line_[i];
            if (c < '0' || c > '9') continue;
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            // count*10+digit passes the int64 maximum exactly when count > (limit-digit)/10, so
            // the test runs before any multiply can wrap.
            if (!overflow && count > (limit - digit) / 10) overflow = true;
            if (!overflow) count = count * 10 + digit;
        }
        // An overflowing count becomes zero: the string is empty, and the bytes after the brace
        // are read as ordinary tokens.
        if (overflow) count = 0;
        pos_ = close + 1;
        // CR and LF are each optional here, so a count followed by a bare LF, or by nothing, still
        // lines up.
        if (pos_ < line_.size() && line_[pos_] == '\r') ++pos_;
        if (pos_ < line_.size() && line_[pos_] == '\n') ++pos_;
        const std::size_t left = line_.size() - pos_;
        // A count past the line's end is cut to what is there: "{10}" with 4 bytes left gives a
        // 4-byte string.
        const std::size_t take = count < left ? static_cast<std::size_t>(count) : left;
        const std::string_view bytes = line_.substr(pos_, take);
        pos_ += take;
        addText(IMAPToken::Kind::string, bytes);
    }

    // Runs to the next delimiter or to the line's end. seen collects the OR of the bytes, so
    // addText can skip the ASCII rescan.
    void readAtom() {
        const std::size_t start = pos_;
        unsigned char seen = 0;
        for (; pos_ < line_.size(); ++pos_) {
            const unsigned char c = static_cast<unsigned char>(line_[pos_]);
            if (atomDelimiters[c]) break;
            seen |= c;
        }
        const std::string_view bytes = line_.substr(start, pos_ - start);
        // Three bytes holding a non-ASCII one are at most two characters, so ASCII decides NIL.
        if (bytes.size() == 3 && asciiEqualsUpper(bytes, "NIL"))
            out_.add(IMAPToken::Kind::nilToken, {});
        else
            addText(IMAPToken::Kind::atom, bytes, seen < 0x80);
    }

    // A view: the line must outlive the Tokenizer.
    std::string_view line_;
    std::size_t pos_ = 0;
    IMAPTokenList out_;
    std::array<std::size_t, maxNestingDepth> open_{};  // the open lists' tokens, innermost last
    // The number of open lists, never above maxNestingDepth.
    std::size_t depth_ = 0;
};

// ---- Envelope and body structure ---------------------------------------------------------------

std::optional<std::string> decodedHeader(const Token* token) {
    // Only texts containing "=?" go through decodeRFC2047; others are returned unchanged.
    auto value = optionalText(token);
    if (value && token->text.find("=?") != std::string_view::npos) return decodeRFC2047(value);
    return value;
}

// Each address must be a list of at least four items, read as name, a second item left unread,
// mailbox and host. Non-lists and shorter lists are skipped. A token that is not a list gives an
// empty vector.
std::vector<IMAPAddress> parseAddresses(const Token* token) {
    std::vector<IMAPAddress> out;
    if (token == nullptr || !token->isList()) return out;
    const Elements items = token->items();
    if (items.empty()) return out;
    out.reserve(items.count());
    for (const auto& item : items) {
        if (!item.isList()) continue;
        const auto parts = firstElements<4>(item.items());
        if (parts[3] == nullptr) continue;
        out.push_back(IMAPAddress{decodedHeader(parts[0]), optionalText(parts[2]), optionalText(parts[3])});
    }
    return out;
}

// Only two text parts can become the preferred one: the first plain and the first of any kind.
struct WalkResult {
    // The first non-attachment text part whose subtype is not html; this covers text/plain and any
    // other text subtype.
    std::optional<IMAPTextPart> firstPlain;
    // The first html part, taken only while no other text part has been found; later parts never
    // replace it.
    std::optional<IMAPTextPart> first;
    bool hasAttachment = false;
};

// Depth-first. A part whose first element is a list is multipart: its leading list children get
// sections 1, 2, … joined under the parent's with dots, so the second child of part 1 is "1.2".
// The first non-list element ends the children. A single part becomes a text candidate or marks an
// attachment.
void walkBody(Elements part, const std::string& section, std::size_t depth, WalkResult& result) {
    // Parts nested beyond maxNestingDepth are ignored, which bounds the recursion.
    if (part.empty() || depth > maxNestingDepth) return;
    if (part.begin()->isList()) {
        std::size_t position = 0;
        for (const auto& child : part) {
            if (!child.isList()) break;
            ++position;
            const std::string childSection =
                section.empty() ? std::to_string(position) : section + "." + std::to_string(position);
            walkBody(child.items(), childSection, depth + 1, result);
        }
        return;
    }

    // One pass gives the first six elements and the disposition, which may sit at any position.
    std::array<const Token*, 6> p{};
    std::size_t n = 0;
    const Token* disposition = nullptr;
    for (const auto& element : part) {
        if (n < p.size()) p[n++] = &element;
        // A disposition is the first element that is a list of two or more items whose first item
        // is ATTACHMENT or INLINE in any case, e.g. ("attachment" ("filename" "a.pdf")).
        if (disposition == nullptr && element.isList() && element.size > 1) {
            const Token* word = &*element.items().begin();
            if (textEqualsIgnoringCase(word, "ATTACHMENT") || textEqualsIgnoringCase(word, "INLINE"))
                disposition = word;
        }
    }
    const bool isAttachment = disposition != nullptr && equalsIgnoringCase(disposition->text, "ATTACHMENT");

    auto typeIs = [&](std::string_view lowerWord) {
        // p[0] exists because part is not empty.
        return p[0]->hasText() && lowercasedEquals(p[0]->text, lowerWord);
    };
    const bool isText = typeIs("text");
    if (isText && !isAttachment) {
        // A missing subtype, or one without text, counts as not HTML.
        const bool isHTML = p[1] != nullptr && p[1]->hasText() && lowercasedEquals(p[1]->text, "html");
        if (result.firstPlain || (isHTML && result.first)) return;  // cannot be the preferred part
        std::optional<std::string> charset;
        // The parameters alternate name and value. The first CHARSET name, in any case, gives the
        // charset, and a last name without a value is ignored.
        if (p[2] != nullptr && p[2]->isList()) {
            const Elements params = p[2]->items();
            for (auto it = params.begin(); it != params.end();) {
                const Token& name = *it++;
                if (it == params.end()) break;
                const Token& value = *it++;
                if (name.hasText() && equalsIgnoringCase(name.text, "CHARSET")) {
                    charset = optionalText(&value);
                    break;
                }
            }
        }
        // The encoding is the sixth element, lower-cased. When it is missing or has no text, it is
        // "7bit".
        std::string encoding = p[5] != nullptr && p[5]->hasText() ? text::lowercased(p[5]->text) : std::string("7bit");
        // A single-part message has an empty section, and its text is fetched as section "1".
        IMAPTextPart part{section.empty() ? std::string("1") : section, std::move(encoding), std::move(charset),
                          isHTML};
        if (isHTML)
            result.first = std::move(part);
        else
            result.firstPlain = std::move(part);
        return;
    }
    // A part that is not a text candidate counts as an attachment unless its type is multipart or
    // message. An image/png with an INLINE disposition still counts. A text part with an
    // ATTACHMENT disposition counts too.
    if (isAttachment || (!isText && !typeIs("multipart") && !typeIs("message"))) result.hasAttachment = true;
}

// The FETCH attribute names the parser reads; BODY and BODYSTRUCTURE both map to bodyStructure.
enum class FetchKey { other, uid, flags, internalDate, envelope, bodyStructure };

// An ASCII key in any letter case; one comparison, picked by the length.
FetchKey asciiFetchKey(std::string_view key) {
    switch (key.size()) {
        case 3:
            return asciiEqualsUpper(key, "UID") ? FetchKey::uid : FetchKey::other;
        case 4:
            return asciiEqualsUpper(key, "BODY") ? FetchKey::bodyStructure : FetchKey::other;
        case 5:
            return asciiEqualsUpper(key, "FLAGS") ? FetchKey::flags : FetchKey::other;
        case 8:
            return asciiEqualsUpper(key, "ENVELOPE") ? FetchKey::envelope : FetchKey::other;
        case 12:
            return asciiEqualsUpper(key, "INTERNALDATE") ? FetchKey::internalDate : FetchKey::other;
        case 13:
            return asciiEqualsUpper(key, "BODYSTRUCTURE") ? FetchKey::bodyStructure : FetchKey::other;
        default:
            return FetchKey::other;
    }
}

// Keys compare after upper-casing, which can turn a non-ASCII key ASCII (a ligature "ﬂ" is "FL").
FetchKey fetchKey(std::string_view key) {
    if (isASCII(key)) return asciiFetchKey(key);
    const std::string upper = text::uppercased(key);
    // An upper-cased key that is still not ASCII cannot equal any of the ASCII keys.
    return isASCII(upper) ? asciiFetchKey(upper) : FetchKey::other;
}

// The texts of a list's atoms and strings, in order; nested lists and NIL skipped.
std::vector<std::string> textsOf(const Token& list) {
    std::vector<std::string> out;
    const Elements items = list.items();
    if (items.empty()) return out;
    out.reserve(items.count());
    for (const auto& item : items)
        if (item.hasText()) out.emplace_back(item.text);
    return out;
}

}  // namespace

// ---- Public functions --------------------------------------------------------------------------

IMAPTokenList tokenizeFlat(std::string_view line) {
    // The returned list may hold views into line, so line must outlive it.
    return Tokenizer(line).run();
}

std::vector<IMAPToken> tokenize(std::string_view line) {
    return tokenizeFlat(line).toTokens();
}

// After trimming, the line must start with tag, compared exactly. Then comes OK, NO or BAD in any
// ASCII case, and the trimmed rest is the text. With tag "A1", the line "A1 ok done" gives ok with
// "done".
std::optional<Completion> parseCompletion(std::string_view line, std::string_view tag) {
    const std::string_view trimmedLine = text::trimmed(line);
    if (trimmedLine.substr(0, tag.size()) != tag) return std::nullopt;
    const std::string_view rest = text::trimmedWhitespace(trimmedLine.substr(tag.size()));
    auto startsWith = [&](std::string_view word) {
        if (rest.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (asciiUpper(rest[i]) != word[i]) return false;
        return true;
    };
    Completion::Status status;
    std::size_t skip;
    if (startsWith("OK")) {
        status = Completion::Status::ok;
        skip = 2;
    } else if (startsWith("NO")) {
        status = Completion::Status::no;
        skip = 2;
    } else if (startsWith("BAD")) {
        status = Completion::Status::bad;
        skip = 3;
    } else {
        return std::nullopt;
    }
    // skip is the status word's length, so only its letters are removed: "BAD  syntax" leaves
    // "syntax" once trimmed.
    return Completion{status, std::string(text::trimmedWhitespace(rest.substr(skip)))};
}

// Reads an untagged LIST or LSUB reply from its first five tokens: "*", the keyword, a flag list,
// the delimiter and the path. Fewer tokens, or a path that is empty or has no text, give nothing.
// Later tokens are ignored.
std::optional<IMAPFolder> parseList(const IMAPTokenList& tokens) {
    const auto t = firstElements<5>(tokens.elements());
    if (t[4] == nullptr) return std::nullopt;
    if (!t[0]->isAtom() || t[0]->text != "*") return std::nullopt;
    if (!textEqualsIgnoringCase(t[1], "LIST") && !textEqualsIgnoringCase(t[1], "LSUB")) return std::nullopt;
    if (!t[2]->isList()) return std::nullopt;
    // A delimiter token without text falls back to "/".
    const std::string_view delimiter = t[3]->hasText() ? t[3]->text : std::string_view("/");
    const std::string_view path = t[4]->hasText() ? t[4]->text : std::string_view();
    if (path.empty()) return std::nullopt;

    IMAPFolder folder;
    folder.path = path;
    folder.delimiter = delimiter;
    if (delimiter.empty()) {
        folder.name = path;
    } else {
        // The name is what follows the last delimiter: path "Work/Projects/Alpha" with "/" gives
        // "Alpha". A path without the delimiter is its own name.
        const std::size_t last = path.rfind(delimiter);
        folder.name = last == std::string_view::npos ? path : path.substr(last + delimiter.size());
    }
    for (const auto& flag : t[2]->items()) {
        if (!flag.hasText()) continue;
        // specialUse keeps, as sent, the first flag that is exactly a SpecialUse text, case
        // included. \Noselect matches in any case.
        if (!folder.specialUse && specialUseFromText(flag.text)) folder.specialUse = std::string(flag.text);
        if (equalsIgnoringCase(flag.text, "\\NOSELECT")) folder.selectable = false;
    }
    return folder;
}

std::optional<IMAPFolder> parseList(std::span<const IMAPToken> tokens) {
    return parseList(IMAPTokenList::of(tokens));
}

// Fields are read by position: date, subject, from, sender, reply-to, to, cc, bcc, in-reply-to,
// message-id. In a short envelope, the missing fields get null tokens and stay absent or empty.
IMAPEnvelope parseEnvelope(IMAPTokenList::Elements elements) {
    const auto e = firstElements<10>(elements);
    IMAPEnvelope envelope;
    envelope.date = optionalText(e[0]);
    envelope.subject = decodedHeader(e[1]);
    envelope.from = parseAddresses(e[2]);
    envelope.sender = parseAddresses(e[3]);
    envelope.replyTo = parseAddresses(e[4]);
    envelope.to = parseAddresses(e[5]);
    envelope.cc = parseAddresses(e[6]);
    envelope.bcc = parseAddresses(e[7]);
    envelope.inReplyTo = optionalText(e[8]);
    envelope.messageID = optionalText(e[9]);
    return envelope;
}

IMAPEnvelope parseEnvelope(std::span<const IMAPToken> elements) {
    return parseEnvelope(IMAPTokenList::of(elements).elements());
}

IMAPBodyInfo parseBodyStructure(IMAPTokenList::Elements elements) {
    WalkResult walk;
    // The walk starts with an empty section, so a single-part message's text part becomes "1". A
    // non-HTML candidate wins over an HTML one.
    walkBody(elements, std::string(), 0, walk);
    IMAPBodyInfo info;
    info.hasAttachments = walk.hasAttachment;
    info.preferredText = walk.firstPlain ? std::move(walk.firstPlain) : std::move(walk.first);
    return info;
}

IMAPBodyInfo parseBodyStructure(std::span<const IMAPToken> elements) {
    return parseBodyStructure(IMAPTokenList::of(elements).elements());
}

// Takes one optional '+' and then digits only. The check after each digit stops at the first value
// past the uint32 maximum, so the 64-bit sum never wraps: "4294967295" parses, while "4294967296"
// and "+" give nothing.
std::optional<std::uint32_t> parseUInt32(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// uid is always set. Every other field is replaced only when the items carry it, so later FETCH
// lines for one message add to or replace what earlier ones set.
void mergeFetchItems(IMAPMessage& message, FetchItems items) {
    message.uid = items.uid;
    if (items.flags) message.flags = std::move(*items.flags);
    if (items.internalDate) message.internalDate = std::move(*items.internalDate);
    if (items.envelope) message.envelope = std::move(*items.envelope);
    if (items.bodyInfo) message.bodyInfo = std::move(*items.bodyInfo);
}

// Finds the first FETCH word at top level and reads the list right after it as key and value
// pairs. A line without a parsed UID gives nothing.
std::optional<FetchItems> parseFetchItems(const IMAPTokenList& tokens) {
    const Elements top = tokens.elements();
    auto at = top.begin();
    while (at != top.end() && !textEqualsIgnoringCase(&*at, "FETCH")) ++at;
    if (at == top.end() || ++at == top.end() || !at->isList()) return std::nullopt;
    const Elements attributes = at->items();

    std::optional<std::uint32_t> uid;
    FetchItems items;
    for (auto it = attributes.begin(); it != attributes.end();) {
        const Token& key = *it++;
        // A key that is not an atom is passed over on its own, without taking a value.
        if (!key.isAtom()) continue;
        const Token* value = nullptr;
        // A key that ends the list gets a null value, which every case below handles.
        if (it != attributes.end()) value = &*it++;
        switch (fetchKey(key.text)) {
            case FetchKey::uid:
                // Each UID item overwrites uid, so the last one with text decides. One that does
                // not parse as uint32 leaves uid empty.
                if (value != nullptr && value->hasText()) uid = parseUInt32(value->text);
                break;
            case FetchKey::flags:
                if (value != nullptr && value->isList()) items.flags = textsOf(*value);
                break;
            case FetchKey::internalDate:
                items.internalDate = optionalText(value);
                break;
            case FetchKey::envelope:
                if (value != nullptr && value->isList()) items.envelope = parseEnvelope(value->items());
                break;
            case FetchKey::bodyStructure:
                if (value != nullptr && value->isList()) items.bodyInfo = parseBodyStructure(value->items());
                break;
            case FetchKey::other:
                break;
        }
    }
    // Without a parsed UID, the whole line is rejected, whatever else it held.
    if (!uid) return std::nullopt;
    items.uid = *uid;
    return items;
}

std::optional<FetchItems> parseFetchItems(std::span<const IMAPToken> tokens) {
    return parseFetchItems(IMAPTokenList::of(tokens));
}

// The message takes only the items the line carried. A line without FLAGS leaves flags empty, so
// isUnread reports the message as unread.
std::optional<IMAPMessage> parseFetchMessage(const IMAPTokenList& tokens) {
    std::optional<FetchItems> items = parseFetchItems(tokens);
    if (!items) return std::nullopt;
    IMAPMessage message;
    mergeFetchItems(message, std::move(*items));
    return message;
}

std::optional<IMAPMessage> parseFetchMessage(std::span<const IMAPToken> tokens) {
    return parseFetchMessage(IMAPTokenList::of(tokens));
}

// Expects "* SEARCH n n …". The second token must be SEARCH in any case, and the first is not
// checked. Each later text token that parses as uint32 is kept; the others are skipped.
std::vector<std::uint32_t> parseSearchUIDs(const IMAPTokenList& tokens) {
    std::vector<std::uint32_t> uids;
    const Elements top = tokens.elements();
    if (!textEqualsIgnoringCase(top.at(1), "SEARCH")) return uids;
    auto it = top.begin();
    ++it;
    // The loop starts at the third token: one ++ before it and one in its init.
    for (++it; it != top.end(); ++it)
        if (it->hasText())
            if (auto uid = parseUInt32(it->text)) uids.push_back(*uid);
    return uids;
}

std::vector<std::uint32_t> parseSearchUIDs(std::span<const IMAPToken> tokens) {
    return parseSearchUIDs(IMAPTokenList::of(tokens));
}

// After "* CAPABILITY", each text token is upper-cased, so "imap4rev1" comes back as "IMAP4REV1".
std::vector<std::string> parseCapabilities(const IMAPTokenList& tokens) {
    std::vector<std::string> names;
    const Elements top = tokens.elements();
    if (!textEqualsIgnoringCase(top.at(1), "CAPABILITY")) return names;
    auto it = top.begin();
    ++it;
    for (++it; it != top.end(); ++it)
        if (it->hasText()) names.push_back(text::uppercased(it->text));
    return names;
}

std::vector<std::string> parseCapabilities(std::span<const IMAPToken> tokens) {
    return parseCapabilities(IMAPTokenList::of(tokens));
}

namespace {

// A raw walk over one FETCH line: the bytes of strings and literals stay as the server sent them
// (the tokens' texts are UTF-8), so a body keeps its charset for decoding.
struct RawValue {
    enum class Kind { atom, string, list, nil };
    Kind kind = Kind::atom;
    // The bytes without any UTF-8 repair; empty for list and nil.
    std::string bytes;  // atom and string
};

// "{n}" or "{n+}", CR LF and the n bytes at `at`; nothing when that is not what stands there.
std::optional<std::string_view> rawLiteral(std::string_view line, std::size_t& at) {
    std::size_t j = at + 1;
    std::uint64_t count = 0;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') {
        count = count * 10 + static_cast<std::uint64_t>(line[j] - '0');
        // No literal can be longer than the line, so stopping here also keeps count from wrapping.
        if (count > line.size()) return std::nullopt;
        ++j;
    }
    if (j == at + 1) return std::nullopt;
    if (j < line.size() && line[j] == '+') ++j;
    if (line.substr(j, 3) != "}\r\n") return std::nullopt;
    j += 3;
    if (count > line.size() - j) return std::nullopt;
    at = j + static_cast<std::size_t>(count);
    return line.substr(j, static_cast<std::size_t>(count));
}

// A quoted string at `at` with its escapes undone.
std::optional<std::string> rawQuoted(std::string_view line, std::size_t& at) {
    std::string out;
    for (std::size_t j = at + 1; j < line.size(); ++j) {
        const char c = line[j];
        if (c == '"') {
            at = j + 1;
            return out;
        }
        if (c == '\r' || c == '\n') return std::nullopt;
        if (c == '\\' && j + 1 < line.size()) ++j;
        out += line[j];
    }
    return std::nullopt;
}

// An atom, a section's brackets taken whole (BODY[HEADER.FIELDS (FROM)]<0>).
std::string_view rawAtom(std::string_view line, std::size_t& at) {
    const std::size_t start = at;
    while (at < line.size()) {
        const char c = line[at];
        if (c == '[') {
            const std::size_t close = line.find(']', at);
            if (close == std::string_view::npos) break;
            at = close + 1;
        } else if (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{' || c == '\r' || c == '\n') {
            break;
        } else {
            ++at;
        }
    }
    return line.substr(start, at - start);
}

// Reads one value at at and moves at past it. It gives nothing when the bytes there do not form a
// complete value.
std::optional<RawValue> rawValue(std::string_view line, std::size_t& at) {
    if (at >= line.size()) return std::nullopt;
    switch (line[at]) {
        case '"': {
            auto text = rawQuoted(line, at);
            if (!text) return std::nullopt;
            return RawValue{RawValue::Kind::string, std::move(*text)};
        }
        case '{': {
            auto bytes = rawLiteral(line, at);
            if (!bytes) return std::nullopt;
            return RawValue{RawValue::Kind::string, std::string(*bytes)};
        }
        case '(': {
            // Skipped whole, without recursion; strings and literals inside may hold parentheses.
            std::size_t depth = 0;
            // depth counts parentheses outside strings and literals, and the list ends where depth
            // returns to zero: (a (b) ")") closes only at its last ')'.
            while (at < line.size()) {
                const char c = line[at];
                if (c == '"') {
                    if (!rawQuoted(line, at)) return std::nullopt;
                } else if (c == '{' && rawLiteral(line, at)) {
                } else {
                    // Any other byte, including a '{' that does not start a valid literal, is
                    // passed one at a time.
                    ++at;
                    if (c == '(') ++depth;
                    if (c == ')' && --depth == 0) return RawValue{RawValue::Kind::list, {}};
                }
            }
            return std::nullopt;
        }
        default: {
            const std::string_view atom = rawAtom(line, at);
            if (atom.empty()) return std::nullopt;
            // NIL in any case is the nil value; a quoted "NIL" stays a string, since only atoms
            // reach here.
            if (asciiEqualsUpper(atom, "NIL")) return RawValue{RawValue::Kind::nil, {}};
            return RawValue{RawValue::Kind::atom, std::string(atom)};
        }
    }
}

// key must be "BODY[", the section and "]" with nothing else, compared ignoring ASCII case. The +6
// covers the five bytes of "BODY[" and the "]". Section "1.2" matches "body[1.2]" but not
// "BODY[1.2]<0>" or "BODY.PEEK[1.2]".
bool isBodyKey(std::string_view key, std::string_view section) {
    return key.size() == section.size() + 6 && asciiEqualsUpper(key.substr(0, 5), "BODY[") && key.back() == ']' &&
           std::equal(section.begin(), section.end(), key.begin() + 5,
                      [](char a, char b) { return asciiUpper(a) == asciiUpper(b); });
}

}  // namespace

// Gives the raw bytes of BODY[section] from one "* n FETCH (…)" line, only when the line's UID
// item equals uid. Items are read pair by pair up to the closing ')', and any malformed item
// rejects the whole line. NIL gives an empty body. A matching UID without that section gives
// nothing.
std::optional<std::string> fetchBodySection(std::string_view line, std::uint32_t uid, std::string_view section) {
    // "* <number> FETCH (" and the items up to the closing parenthesis.
    if (line.substr(0, 2) != "* ") return std::nullopt;
    std::size_t at = 2;
    const std::string_view number = rawAtom(line, at);
    // The message number must be plain digits; parseUInt32 alone would also take a leading '+'.
    if (!parseUInt32(number) || number.front() == '+' || line.substr(at, 1) != " ") return std::nullopt;
    ++at;
    if (!asciiEqualsUpper(rawAtom(line, at), "FETCH") || line.substr(at, 2) != " (") return std::nullopt;
    at += 2;
    std::optional<std::uint32_t> lineUID;
    std::optional<std::string> body;
    for (;;) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size()) return std::nullopt;
        if (line[at] == ')') break;
        const std::string_view key = rawAtom(line, at);
        if (key.empty() || line.substr(at, 1) != " ") return std::nullopt;
        ++at;
        std::optional<RawValue> value = rawValue(line, at);
        if (!value) return std::nullopt;
        if (asciiEqualsUpper(key, "UID")) {
            if (value->kind == RawValue::Kind::atom) lineUID = parseUInt32(value->bytes);
        } else if (!body && isBodyKey(key, section)) {
            if (value->kind == RawValue::Kind::string) body = std::move(value->bytes);
            if (value->kind == RawValue::Kind::nil) body = std::string();
        }
    }
    // A line without a UID item, or one for another message, gives nothing even when it holds the
    // section.
    if (lineUID != uid) return std::nullopt;
    return body;
}

// Scans for the first '{' followed by zero or more digits, an optional '+' and "}" CR LF. It
// returns that many following bytes, cut at the line's end: "x {3}\r\nabcdef" gives "abc". A '{'
// that fails the pattern is passed, and the scan goes on. An overflowing count reads as zero.
std::optional<std::string> extractFirstLiteral(std::string_view line) {
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::size_t i = 0;
    while ((i = line.find('{', i)) != std::string_view::npos) {
        std::size_t j = i + 1;
        std::uint64_t count = 0;
        bool overflow = false;
        while (j < line.size() && line[j] >= '0' && line[j] <= '9') {
            const std::uint64_t digit = static_cast<std::uint64_t>(line[j] - '0');
            if (!overflow && count > (limit - digit) / 10) overflow = true;
            if (!overflow) count = count * 10 + digit;
            ++j;
        }
        if (j >= line.size()) return std::nullopt;  // the digits run to the end of the line
        if (line[j] == '+') ++j;
        if (j + 2 < line.size() && line[j] == '}' && line[j + 1] == '\r' && line[j + 2] == '\n') {
            if (overflow) count = 0;
            const std::size_t start = j + 3;
            const std::size_t left = line.size() - start;
            const std::size_t take = count < left ? static_cast<std::size_t>(count) : left;
            return std::string(line.substr(start, take));
        }
        i = j;
    }
    return std::nullopt;
}

// Walks back from a final '}' over an optional '+' and the digits to a '{'. "A1 FETCH {12}" gives
// 12, while "{+}" and "{x}" give nothing. A count past the int64 maximum gives nothing rather than
// wrapping.
std::optional<std::int64_t> trailingLiteralLength(std::string_view line) {
    if (line.empty() || line.back() != '}') return std::nullopt;
    if (line.size() < 2) return std::nullopt;
    std::size_t end = line.size() - 1;  // index of "}"
    if (line[end - 1] == '+') {
        // A line that is only "+}" leaves no room for the '{'.
        if (line.size() == 2) return std::nullopt;
        --end;
    }
    std::size_t start = end;  // digits are [start, end)
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
    if (start == 0) return std::nullopt;  // reached the start on a digit (or nothing before), no "{"
    if (line[start - 1] != '{') return std::nullopt;
    if (start == end) return std::nullopt;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t value = 0;
    for (std::size_t i = start; i < end; ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(line[i] - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace mossgate::IMAPParser
