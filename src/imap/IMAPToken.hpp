#pragma once

// IMAPToken: one token of an IMAP response line, made by IMAPParser::tokenize.

#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

struct IMAPToken {
    enum class Kind {
        atom,      // a run of bytes without delimiters: a number, keyword, flag, BODY[TEXT], ...
        string,    // a quoted string or a literal
        list,      // a parenthesised list
        nilToken,  // the atom NIL in any letter case
    };

    Kind kind = Kind::nilToken;
    std::string text;              // atom and string (valid UTF-8)
    std::vector<IMAPToken> items;  // list

    static IMAPToken atom(std::string text) { return {Kind::atom, std::move(text), {}}; }
    static IMAPToken string(std::string text) { return {Kind::string, std::move(text), {}}; }
    static IMAPToken list(std::vector<IMAPToken> items) { return {Kind::list, {}, std::move(items)}; }
    static IMAPToken nil() { return {}; }

    bool isAtom() const { return kind == Kind::atom; }
    bool isString() const { return kind == Kind::string; }
    bool isList() const { return kind == Kind::list; }
    bool isNil() const { return kind == Kind::nilToken; }

    // An atom or a string carries a text; a list and NIL have none.
    bool hasText() const { return kind == Kind::atom || kind == Kind::string; }
    // The text of an atom or string, else nullptr.
    const std::string* textValue() const { return hasText() ? &text : nullptr; }

    bool operator==(const IMAPToken&) const = default;
};

}  // namespace mossgate
