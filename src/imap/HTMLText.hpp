#pragma once

// HTML flattening and snippets: turning a decoded body into readable plain text and cutting it
// down to a one-line preview. A display concern, kept apart from the response parser; the
// functions stay in IMAPParser's namespace, where the body operation and the tools call them.
//
// Both functions are total and linear in their input, keep no state and may run on any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace mossgate::IMAPParser {

// Decoded HTML → plain text: script/style/head blocks and tags removed, line-ending tags become
// line feeds, character references decoded. Runs of white space are kept.
std::string htmlToText(std::string_view html);

struct Snippet {
    std::string text;
    bool truncated = false;

    bool operator==(const Snippet&) const = default;
};

// A single-line preview of at most maxChars user-perceived characters (plus "…" when cut).
Snippet snippet(std::string_view text, std::size_t maxChars);

}  // namespace mossgate::IMAPParser
