// Client bytes through the HTTP request reader, whole and in pieces whose sizes come from the
// input, and the whole input through the head parser. Whatever the split, the reader ends in the
// same state with the same head and body, a complete body is exactly the declared length, and a
// refusal matches the limits.
//
// Input: one byte seeding the piece sizes, then the stream.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mcp/transport/HTTPRequestHead.hpp"
#include "mcp/transport/HTTPRequestReader.hpp"

using namespace mossgate;

namespace {

using Status = HTTPRequestReader::Status;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

template <typename NextSize>
HTTPRequestReader read(std::string_view stream, NextSize nextSize) {
    HTTPRequestReader reader;
    while (!stream.empty() && reader.status() == Status::needMore) {
        const std::size_t size = std::min(stream.size(), nextSize());
        const Status status = reader.append(stream.substr(0, size));
        require(status == reader.status(), "append gives the status");
        stream.remove_prefix(size);
    }
    return reader;
}

void check(const HTTPRequestReader& reader, std::string_view stream) {
    const std::size_t end = stream.find("\r\n\r\n");
    switch (reader.status()) {
        case Status::needMore:
            require(end == std::string_view::npos || reader.head().has_value(), "a whole head is read");
            break;
        case Status::complete:
            require(reader.head() && reader.head()->contentLength >= 0 &&
                        reader.head()->contentLength <= HTTPRequestReader::maxBodyBytes,
                    "a served length is within the limit");
            require(reader.body() == stream.substr(end + 4, static_cast<std::size_t>(reader.head()->contentLength)),
                    "the body follows the head");
            break;
        case Status::headTooLarge:
            // More than the limit arrived and the head's end was not among it.
            require(!reader.head() && (end == std::string_view::npos || end + 4 > HTTPRequestReader::maxHeadBytes + 1),
                    "only an overlong head is refused");
            break;
        case Status::bodyTooLarge:
            require(reader.head() && reader.head()->contentLength > HTTPRequestReader::maxBodyBytes, "413 over limit");
            break;
        case Status::invalidLength:
            require(reader.head() && reader.head()->contentLength < 0, "negative length");
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

    const HTTPRequestHead head = HTTPRequestHead::parse(stream);
    require(!head.method.empty(), "a method");

    const HTTPRequestReader whole = read(stream, [] { return std::string_view::npos; });
    check(whole, stream);

    std::uint32_t state = data[0] | 0x100u;
    const HTTPRequestReader pieces = read(stream, [&] {
        state = state * 1103515245u + 12345u;
        return std::size_t{1} + (state >> 16) % 97;
    });
    check(pieces, stream);
    // Small pieces only differ from one whole chunk where the head's limit applies mid-way.
    if (whole.status() != Status::headTooLarge && pieces.status() != Status::headTooLarge) {
        require(whole.status() == pieces.status(), "the split does not matter");
        require(whole.body() == pieces.body(), "the same body");
        require(whole.head().has_value() == pieces.head().has_value(), "the same head");
        if (whole.head()) {
            require(whole.head()->method == pieces.head()->method, "the same method");
            require(whole.head()->contentLength == pieces.head()->contentLength, "the same length");
            require(whole.head()->origin == pieces.head()->origin, "the same origin");
        }
    }
    return 0;
}
