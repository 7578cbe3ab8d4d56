#pragma once

// HTTPRequestHead: what the localhost HTTP transport reads from a request head, the bytes before
// its first empty line. Only the method, the declared body length and the origin matter; the path,
// the protocol version and every other header line are ignored. Reading never fails: a head of
// any shape gives a value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

struct HTTPRequestHead {
    // The first word of the request line, upper-cased; "GET" when the line holds no word.
    std::string method = "GET";
    // The value of the last Content-Length line read as a decimal integer with an optional sign;
    // 0 when there is none or the last one is no such number. A number past the 64-bit range is
    // clamped, so it still counts as far too large (or negative).
    std::int64_t contentLength = 0;
    // The trimmed value of the last Origin line; none when there is no such line.
    std::optional<std::string> origin;

    // `head` without the CR LF CR LF that ends it. Invalid UTF-8 is read as U+FFFD.
    static HTTPRequestHead parse(std::string_view head);
};

}  // namespace mossgate
