/*
 * Appends JSON string literals and integers to the end of a caller's buffer: strings are copied in
 * runs of bytes that need no escape, broken only where a byte needs one, and integers go through
 * std::to_chars.
 */
#include "core/JSONText.hpp"

#include <charconv>

namespace mossgate {

void appendJSONString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Runs without anything to escape go in whole: tool results are mostly such runs.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Bytes 0x80 and above pass here unchanged, so every multibyte UTF-8 sequence is copied as
        // it is.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    out.append(s.data() + runStart, s.size() - runStart);
    out += '"';
}

void appendJSONInteger(std::string& out, std::int64_t value) {
    // 24 bytes are enough for the longest int64 text, "-9223372036854775808", which is 20
    // characters.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

}  // namespace mossgate
