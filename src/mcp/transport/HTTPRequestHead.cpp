/*
 * Walks the decoded head one CR LF line at a time. The first line yields the method, and each
 * later line is split at its first colon after any leading colons. Only Content-Length and Origin
 * are kept, and a later line with the same name overwrites an earlier one.
 */
#include "mcp/transport/HTTPRequestHead.hpp"

#include <limits>

#include "core/Text.hpp"

namespace mossgate {
namespace {

std::string_view trimBlanks(std::string_view s) {
    // Trims only spaces and tabs. An all-blank or empty input gives an empty view.
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Of the non-ASCII characters only the Kelvin sign lower-cases to an ASCII letter (k), which neither
// name holds, so an ASCII comparison gives what full case mapping would.
bool nameIs(std::string_view name, std::string_view lowerName) {
    // lowerName must already be lower case, because only name is folded.
    if (name.size() != lowerName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i]) return false;
    }
    return true;
}

// An optional sign and one or more ASCII digits, nothing else; clamped to the 64-bit range.
std::int64_t decimalOrZero(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return 0;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        const int digit = c - '0';
        // Checking value > (max - digit) / 10 first keeps value * 10 + digit from overflowing. So
        // "99999999999999999999" pins to max, and with a leading minus gives -max.
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

HTTPRequestHead HTTPRequestHead::parse(std::string_view bytes) {
    // The bytes are decoded before splitting, so invalid UTF-8 becomes U+FFFD and cannot break the
    // search for CR LF.
    const std::string decoded = text::decodeUTF8(bytes);
    const std::string_view head(decoded);
    HTTPRequestHead result;

    std::size_t lineStart = 0;
    bool requestLine = true;
    for (;;) {
        const std::size_t crlf = head.find("\r\n", lineStart);
        const std::string_view line =
            head.substr(lineStart, crlf == std::string_view::npos ? std::string_view::npos : crlf - lineStart);

        if (requestLine) {
            requestLine = false;
            // Leading spaces are skipped, and the method runs up to the next space. An empty or
            // all-space request line leaves the default "GET".
            const std::size_t start = line.find_first_not_of(' ');
            if (start != std::string_view::npos) {
                const std::size_t end = line.find(' ', start);
                result.method = text::uppercased(line.substr(start, end == std::string_view::npos ? end : end - start));
            }
        } else {
            const std::size_t nameStart = line.find_first_not_of(':');
            const std::size_t colon = nameStart == std::string_view::npos ? nameStart : line.find(':', nameStart);
            // A line whose only colon is its last character is skipped. "Origin:" sets nothing,
            // but "Origin: " sets an empty origin.
            if (colon != std::string_view::npos && colon + 1 < line.size()) {
                const std::string_view name = trimBlanks(line.substr(nameStart, colon - nameStart));
                const std::string_view value = trimBlanks(line.substr(colon + 1));
                if (nameIs(name, "content-length")) {
                    result.contentLength = decimalOrZero(value);
                } else if (nameIs(name, "origin")) {
                    result.origin = std::string(value);
                }
            }
        }

        // The last line is handled even without a trailing CR LF.
        if (crlf == std::string_view::npos) break;
        lineStart = crlf + 2;
    }
    return result;
}

}  // namespace mossgate
