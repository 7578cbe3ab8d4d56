#include "imap/IMAPParser.hpp"

#include <iterator>
#include <limits>
#include <utility>

#include "core/Text.hpp"

namespace mossgate::IMAPParser {
namespace {

bool isASCII(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `s` equals the upper-case ASCII word `upperWord` ignoring case. Response keywords are ASCII;
// the full Unicode comparison only runs on the rare non-ASCII text.
bool equalsIgnoringCase(std::string_view s, std::string_view upperWord) {
    if (isASCII(s)) {
        if (s.size() != upperWord.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (asciiUpper(s[i]) != upperWord[i]) return false;
        return true;
    }
    return text::equalsIgnoringCase(s, upperWord);
}

// `s` upper-cased equals the upper-case ASCII word.
bool upperEquals(std::string_view s, std::string_view upperWord) {
    if (isASCII(s)) return equalsIgnoringCase(s, upperWord);
    return text::uppercased(s) == upperWord;
}

bool tokenTextEqualsIgnoringCase(const IMAPToken& token, std::string_view upperWord) {
    return token.hasText() && equalsIgnoringCase(token.text, upperWord);
}

std::string textFromBytes(std::string_view bytes) {
    if (isASCII(bytes)) return std::string(bytes);
    return text::decodeUTF8(bytes);
}

std::optional<std::string> optionalText(const IMAPToken* token) {
    if (token == nullptr || !token->hasText()) return std::nullopt;
    return token->text;
}

const IMAPToken* at(std::span<const IMAPToken> tokens, std::size_t index) {
    return index < tokens.size() ? &tokens[index] : nullptr;
}

// The texts of a list's atoms and strings, in order; nested lists and NIL skipped.
std::vector<std::string> textsOf(const IMAPToken& list) {
    std::vector<std::string> out;
    out.reserve(list.items.size());
    for (const auto& item : list.items)
        if (item.hasText()) out.push_back(item.text);
    return out;
}

std::string lowercasedText(std::string_view s) {
    return text::lowercased(s);
}

// ---- Tokenizer ---------------------------------------------------------------------------------

class Tokenizer {
  public:
    explicit Tokenizer(std::string_view line) : line_(line) {}

    std::vector<IMAPToken> run() {
        tokens_.reserve(32);
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == ' ' || c == '\t') {
                ++pos_;
            } else if (c == ')') {
                ++pos_;
                closeList();  // a ")" that closes nothing is skipped
            } else if (c == '(') {
                if (listStarts_.size() >= maxNestingDepth) break;  // too deep: keep what was read so far
                ++pos_;
                listStarts_.push_back(tokens_.size());
            } else if (c == '"') {
                tokens_.push_back(IMAPToken::string(readQuoted()));
            } else if (c == '{') {
                tokens_.push_back(IMAPToken::string(readLiteral()));
            } else {
                tokens_.push_back(readAtom());
            }
        }
        while (!listStarts_.empty()) closeList();
        return std::move(tokens_);
    }

  private:
    // The elements of the innermost open list are the tokens after its start; closing it moves
    // them into one exactly sized list.
    void closeList() {
        if (listStarts_.empty()) return;
        const std::size_t start = listStarts_.back();
        listStarts_.pop_back();
        std::vector<IMAPToken> items(std::make_move_iterator(tokens_.begin() + static_cast<std::ptrdiff_t>(start)),
                                     std::make_move_iterator(tokens_.end()));
        tokens_.resize(start);
        tokens_.push_back(IMAPToken::list(std::move(items)));
    }

    std::string readQuoted() {
        ++pos_;  // opening quote
        const std::size_t start = pos_;
        // Fast path: no backslash before the closing quote.
        for (std::size_t i = start; i < line_.size(); ++i) {
            if (line_[i] == '"') {
                pos_ = i + 1;
                return textFromBytes(line_.substr(start, i - start));
            }
            if (line_[i] == '\\') break;
        }
        std::string bytes;
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c == '\\' && pos_ + 1 < line_.size()) {
                bytes.push_back(line_[pos_ + 1]);
                pos_ += 2;
                continue;
            }
            bytes.push_back(c);
            ++pos_;
        }
        return textFromBytes(bytes);
    }

    std::string readLiteral() {
        ++pos_;  // "{"
        const std::size_t close = line_.find('}', pos_);
        if (close == std::string_view::npos) {
            pos_ = line_.size();
            return {};
        }
        constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        std::uint64_t count = 0;
        bool overflow = false;
        for (std::size_t i = pos_; i < close; ++i) {
            const char c = line_[i];
            if (c < '0' || c > '9') continue;
            const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
            if (!overflow && count > (limit - digit) / 10) overflow = true;
            if (!overflow) count = count * 10 + digit;
        }
        if (overflow) count = 0;
        pos_ = close + 1;
        if (pos_ < line_.size() && line_[pos_] == '\r') ++pos_;
        if (pos_ < line_.size() && line_[pos_] == '\n') ++pos_;
        const std::size_t left = line_.size() - pos_;
        const std::size_t take = count < left ? static_cast<std::size_t>(count) : left;
        const std::string_view bytes = line_.substr(pos_, take);
        pos_ += take;
        return textFromBytes(bytes);
    }

    IMAPToken readAtom() {
        const std::size_t start = pos_;
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == ' ' || c == '\t' || c == '"' || c == '(' || c == ')' || c == '{') break;
            ++pos_;
        }
        const std::string_view bytes = line_.substr(start, pos_ - start);
        if (bytes.size() == 3 && equalsIgnoringCase(bytes, "NIL")) return IMAPToken::nil();
        return IMAPToken::atom(textFromBytes(bytes));
    }

    std::string_view line_;
    std::size_t pos_ = 0;
    std::vector<IMAPToken> tokens_;        // the top level, then the elements of each open list
    std::vector<std::size_t> listStarts_;  // where each open list's elements begin, innermost last
};

// ---- Envelope and body structure ---------------------------------------------------------------

std::optional<std::string> decodedHeader(const IMAPToken* token) {
    auto value = optionalText(token);
    if (value && value->find("=?") != std::string::npos) return decodeRFC2047(value);
    return value;
}

std::vector<IMAPAddress> parseAddresses(const IMAPToken* token) {
    std::vector<IMAPAddress> out;
    if (token == nullptr || !token->isList()) return out;
    for (const auto& item : token->items) {
        if (!item.isList() || item.items.size() < 4) continue;
        const auto& parts = item.items;
        out.push_back(IMAPAddress{decodedHeader(&parts[0]), optionalText(&parts[2]), optionalText(&parts[3])});
    }
    return out;
}

struct WalkResult {
    std::vector<IMAPTextPart> textParts;
    bool hasAttachment = false;
};

void walkBody(std::span<const IMAPToken> part, const std::string& section, std::size_t depth, WalkResult& result) {
    if (part.empty() || depth > maxNestingDepth) return;
    if (part[0].isList()) {
        std::size_t position = 0;
        for (const auto& child : part) {
            if (!child.isList()) break;
            ++position;
            const std::string childSection =
                section.empty() ? std::to_string(position) : section + "." + std::to_string(position);
            walkBody(child.items, childSection, depth + 1, result);
        }
        return;
    }

    const std::string type = part[0].hasText() ? lowercasedText(part[0].text) : std::string();
    const IMAPToken* subtypeToken = at(part, 1);
    const std::string subtype =
        (subtypeToken != nullptr && subtypeToken->hasText()) ? lowercasedText(subtypeToken->text) : std::string();

    std::optional<std::string> charset;
    if (const IMAPToken* params = at(part, 2); params != nullptr && params->isList()) {
        const auto& items = params->items;
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            if (!items[i].hasText()) continue;
            if (equalsIgnoringCase(items[i].text, "CHARSET")) {
                charset = optionalText(&items[i + 1]);
                break;
            }
        }
    }

    std::string encoding = "7bit";
    if (const IMAPToken* enc = at(part, 5); enc != nullptr && enc->hasText()) encoding = lowercasedText(enc->text);

    std::optional<std::string> disposition;
    for (const auto& element : part) {
        if (!element.isList() || element.items.empty()) continue;
        const IMAPToken& word = element.items[0];
        if (tokenTextEqualsIgnoringCase(word, "ATTACHMENT")) {
            disposition = "attachment";
            break;
        }
        if (tokenTextEqualsIgnoringCase(word, "INLINE")) {
            disposition = "inline";
            break;
        }
    }
    const bool isAttachment = disposition && *disposition == "attachment";

    if (type == "text" && !isAttachment) {
        result.textParts.push_back(IMAPTextPart{section.empty() ? std::string("1") : section, std::move(encoding),
                                                std::move(charset), subtype == "html"});
        return;
    }
    if (isAttachment || (type != "text" && type != "multipart" && type != "message")) result.hasAttachment = true;
}

}  // namespace

// ---- Public functions --------------------------------------------------------------------------

std::vector<IMAPToken> tokenize(std::string_view line) {
    return Tokenizer(line).run();
}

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
    return Completion{status, std::string(text::trimmedWhitespace(rest.substr(skip)))};
}

std::optional<IMAPFolder> parseList(std::span<const IMAPToken> tokens) {
    if (tokens.size() < 5) return std::nullopt;
    if (!tokens[0].isAtom() || tokens[0].text != "*") return std::nullopt;
    if (!tokenTextEqualsIgnoringCase(tokens[1], "LIST") && !tokenTextEqualsIgnoringCase(tokens[1], "LSUB"))
        return std::nullopt;
    if (!tokens[2].isList()) return std::nullopt;
    const std::vector<std::string> flags = textsOf(tokens[2]);
    const std::string delimiter = tokens[3].hasText() ? tokens[3].text : std::string("/");
    const std::string path = tokens[4].hasText() ? tokens[4].text : std::string();
    if (path.empty()) return std::nullopt;

    IMAPFolder folder;
    folder.path = path;
    folder.delimiter = delimiter;
    if (delimiter.empty()) {
        folder.name = path;
    } else {
        const std::size_t last = path.rfind(delimiter);
        folder.name = last == std::string::npos ? path : path.substr(last + delimiter.size());
    }
    for (const auto& flag : flags) {
        if (specialUseFromText(flag)) {
            folder.specialUse = flag;
            break;
        }
    }
    for (const auto& flag : flags)
        if (equalsIgnoringCase(flag, "\\NOSELECT")) folder.selectable = false;
    return folder;
}

IMAPEnvelope parseEnvelope(std::span<const IMAPToken> e) {
    IMAPEnvelope envelope;
    envelope.date = optionalText(at(e, 0));
    envelope.subject = decodedHeader(at(e, 1));
    envelope.from = parseAddresses(at(e, 2));
    envelope.sender = parseAddresses(at(e, 3));
    envelope.replyTo = parseAddresses(at(e, 4));
    envelope.to = parseAddresses(at(e, 5));
    envelope.cc = parseAddresses(at(e, 6));
    envelope.bcc = parseAddresses(at(e, 7));
    envelope.inReplyTo = optionalText(at(e, 8));
    envelope.messageID = optionalText(at(e, 9));
    return envelope;
}

IMAPBodyInfo parseBodyStructure(std::span<const IMAPToken> elements) {
    WalkResult walk;
    walkBody(elements, std::string(), 0, walk);
    IMAPBodyInfo info;
    info.hasAttachments = walk.hasAttachment;
    for (auto& part : walk.textParts) {
        if (!part.isHTML) {
            info.preferredText = std::move(part);
            return info;
        }
    }
    if (!walk.textParts.empty()) info.preferredText = std::move(walk.textParts.front());
    return info;
}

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

std::optional<IMAPMessage> parseFetchMessage(std::span<const IMAPToken> tokens) {
    std::size_t fetch = 0;
    while (fetch < tokens.size() && !tokenTextEqualsIgnoringCase(tokens[fetch], "FETCH")) ++fetch;
    if (fetch + 1 >= tokens.size() || !tokens[fetch + 1].isList()) return std::nullopt;
    const auto& attributes = tokens[fetch + 1].items;

    std::optional<std::uint32_t> uid;
    IMAPMessage message;
    for (std::size_t i = 0; i < attributes.size();) {
        const IMAPToken& key = attributes[i];
        if (!key.isAtom()) {
            ++i;
            continue;
        }
        const IMAPToken* value = i + 1 < attributes.size() ? &attributes[i + 1] : nullptr;
        i += 2;
        if (upperEquals(key.text, "UID")) {
            if (value != nullptr && value->hasText()) uid = parseUInt32(value->text);
        } else if (upperEquals(key.text, "FLAGS")) {
            if (value != nullptr && value->isList()) message.flags = textsOf(*value);
        } else if (upperEquals(key.text, "INTERNALDATE")) {
            message.internalDate = optionalText(value);
        } else if (upperEquals(key.text, "ENVELOPE")) {
            if (value != nullptr && value->isList()) message.envelope = parseEnvelope(value->items);
        } else if (upperEquals(key.text, "BODYSTRUCTURE") || upperEquals(key.text, "BODY")) {
            if (value != nullptr && value->isList()) message.bodyInfo = parseBodyStructure(value->items);
        }
    }
    if (!uid) return std::nullopt;
    message.uid = *uid;
    return message;
}

std::vector<std::uint32_t> parseSearchUIDs(std::span<const IMAPToken> tokens) {
    std::vector<std::uint32_t> uids;
    if (tokens.size() < 2 || !tokenTextEqualsIgnoringCase(tokens[1], "SEARCH")) return uids;
    for (std::size_t i = 2; i < tokens.size(); ++i)
        if (tokens[i].hasText())
            if (auto uid = parseUInt32(tokens[i].text)) uids.push_back(*uid);
    return uids;
}

std::vector<std::string> parseCapabilities(std::span<const IMAPToken> tokens) {
    std::vector<std::string> names;
    if (tokens.size() < 2 || !tokenTextEqualsIgnoringCase(tokens[1], "CAPABILITY")) return names;
    for (std::size_t i = 2; i < tokens.size(); ++i)
        if (tokens[i].hasText()) names.push_back(text::uppercased(tokens[i].text));
    return names;
}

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

std::optional<std::int64_t> trailingLiteralLength(std::string_view line) {
    if (line.empty() || line.back() != '}') return std::nullopt;
    if (line.size() < 2) return std::nullopt;
    std::size_t end = line.size() - 1;  // index of "}"
    if (line[end - 1] == '+') {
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
