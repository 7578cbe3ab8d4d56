#pragma once

// IMAPParser: stateless functions from IMAP response bytes to the records of IMAPModels, plus
// header/body decoding. Bytes in, values out, no I/O. (HTML flattening and snippets live in
// HTMLText.hpp.)
//
// Every function is total: input of the wrong shape gives no result, a partial result or a
// fall-back text, never an exception; the caller decides what is a failure. Every function is
// linear in its input and bounds nesting, so hostile server bytes cannot exhaust time or stack.
// All functions may run on any thread at the same time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imap/IMAPModels.hpp"
#include "imap/IMAPToken.hpp"
#include "imap/IMAPTokenList.hpp"

namespace mossgate::IMAPParser {

// Lists (and body structures) nested deeper than this are cut off: the tokenizer stops reading
// the line there and keeps what it has read so far.
inline constexpr std::size_t maxNestingDepth = 64;

// ---- Responses -------------------------------------------------------------------------------
//
// Each parser reads the flat tokens; the overloads taking the tree read a flat view of it.

// One logical line (without its final CR LF, literals inlined as "{n}" CR LF bytes) → tokens,
// flat. Texts are decoded as UTF-8 with U+FFFD for invalid sequences. This is the one tokenizer;
// the texts point into `line`, which must outlive the result.
IMAPTokenList tokenizeFlat(std::string_view line);

// The same tokens as an owning tree.
std::vector<IMAPToken> tokenize(std::string_view line);

// The status of a tagged response and the text after the status word.
struct Completion {
    enum class Status { ok, no, bad };
    Status status = Status::ok;
    std::string text;

    bool operator==(const Completion&) const = default;
};

// `line` as text (UTF-8) and the command's tag → the completion, or nothing when the line does not
// begin with the tag followed by OK, NO or BAD.
std::optional<Completion> parseCompletion(std::string_view line, std::string_view tag);

// The tokens of one untagged LIST (or LSUB) line → the folder, or nothing.
std::optional<IMAPFolder> parseList(const IMAPTokenList& tokens);
std::optional<IMAPFolder> parseList(std::span<const IMAPToken> tokens);

// The items one FETCH line carries for its message, each present only when the line holds it
// (with a value that can be read). A server may send more FETCH data for a message at any time,
// its UID included (a flag change, say), so the client lays each line over what it already has.
struct FetchItems {
    std::uint32_t uid = 0;
    std::optional<std::vector<std::string>> flags;
    std::optional<std::optional<std::string>> internalDate;  // carried, though perhaps NIL
    std::optional<IMAPEnvelope> envelope;
    std::optional<IMAPBodyInfo> bodyInfo;

    bool operator==(const FetchItems&) const = default;
};

// The carried items replace those of `message` (its UID becomes theirs); the rest is kept.
void mergeFetchItems(IMAPMessage& message, FetchItems items);

// The tokens of one untagged FETCH line → the items it carries, or nothing (also when it has no
// UID).
std::optional<FetchItems> parseFetchItems(const IMAPTokenList& tokens);
std::optional<FetchItems> parseFetchItems(std::span<const IMAPToken> tokens);

// The tokens of one untagged FETCH line → the message, or nothing (also when it has no UID); the
// items the line lacks keep their empty values.
std::optional<IMAPMessage> parseFetchMessage(const IMAPTokenList& tokens);
std::optional<IMAPMessage> parseFetchMessage(std::span<const IMAPToken> tokens);

// The elements of a BODYSTRUCTURE (or BODY) list → attachments flag and preferred text part.
IMAPBodyInfo parseBodyStructure(IMAPTokenList::Elements elements);
IMAPBodyInfo parseBodyStructure(std::span<const IMAPToken> elements);

// The ENVELOPE list's elements → the envelope (subject and display names RFC 2047 decoded).
IMAPEnvelope parseEnvelope(IMAPTokenList::Elements elements);
IMAPEnvelope parseEnvelope(std::span<const IMAPToken> elements);

// Decimal unsigned 32-bit number: digits, optionally after one "+"; nothing otherwise.
std::optional<std::uint32_t> parseUInt32(std::string_view text);

// The tokens of an untagged "* SEARCH ..." line → every following atom or string that reads as a
// 32-bit UID, in order; empty for any other line.
std::vector<std::uint32_t> parseSearchUIDs(const IMAPTokenList& tokens);
std::vector<std::uint32_t> parseSearchUIDs(std::span<const IMAPToken> tokens);

// The tokens of an untagged "* CAPABILITY ..." line → every following atom or string, upper-cased;
// empty for any other line.
std::vector<std::string> parseCapabilities(const IMAPTokenList& tokens);
std::vector<std::string> parseCapabilities(std::span<const IMAPToken> tokens);

// The bytes of the item BODY[<section>] (section in any letter case) of an untagged FETCH line
// whose UID item is `uid`: a literal's or a quoted string's bytes as sent, NIL as empty. Nothing for
// any other line, one for another message, or one without that item.
std::optional<std::string> fetchBodySection(std::string_view line, std::uint32_t uid, std::string_view section);

// The bytes of the first well-formed literal announcement "{n}" or "{n+}" followed by CR LF in a
// logical line: at most n bytes after the LF (fewer when the line ends sooner). Nothing when the
// line holds no such announcement.
std::optional<std::string> extractFirstLiteral(std::string_view line);

// The length n when the (raw, not yet inlined) line ends in a literal announcement "{n}" or
// "{n+}"; nothing otherwise, also for a number too large for a 64-bit signed integer.
std::optional<std::int64_t> trailingLiteralLength(std::string_view line);

// ---- Decoding --------------------------------------------------------------------------------

// RFC 2047 encoded words in a header text; blanks and folds between adjacent words disappear.
// Absent stays absent; a text without "=?" comes back unchanged.
std::optional<std::string> decodeRFC2047(const std::optional<std::string>& text);

// One encoded word: charset name, encoding letter ("B" or "Q", upper-cased) and encoded text.
std::string decodeEncodedWord(std::string_view charset, std::string_view encoding, std::string_view encodedText);

// Body bytes decoded by transfer encoding (base64, quoted-printable, anything else as is) and then
// by charset.
std::string decodeText(std::string_view data, std::string_view encoding, const std::optional<std::string>& charset);

// Bytes → text: the charset's encoding, else UTF-8, else ISO 8859-1. A conversion counts only when
// every byte sequence is valid in that encoding.
std::string decodeCharset(std::string_view data, const std::optional<std::string>& charset);

// Quoted-printable bytes → bytes; "_" becomes a blank when underscoreAsSpace (the Q encoding).
std::string decodeQuotedPrintable(std::string_view data, bool underscoreAsSpace);

// Standard base64 with "=" padding; bytes outside the alphabet are skipped. Nothing when what
// remains is not valid padded base64.
std::optional<std::string> decodeBase64(std::string_view data);

// The ICU converter name to use for a charset name: the fixed table, else the IANA registry,
// else (and for an absent name) "UTF-8".
std::string stringEncoding(const std::optional<std::string>& charset);

}  // namespace mossgate::IMAPParser
