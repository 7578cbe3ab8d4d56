// Client bytes through the newline framer, whole, byte by byte and in pieces whose sizes come from
// the input. Whatever the split, the lines are the stream's LF-ended pieces, each without one CR
// before its LF, empty ones skipped, and what follows the last LF waits in the buffer.
//
// Input: four bytes seeding the piece sizes, then the stream.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/MCPTransportStdio.hpp"

using namespace mossgate;

namespace {

struct Outcome {
    std::vector<std::string> lines;
    std::string rest;

    bool operator==(const Outcome&) const = default;
};

template <typename NextSize>
Outcome frame(std::string_view stream, NextSize nextSize) {
    NDJSONFramer framer;
    Outcome outcome;
    while (!stream.empty()) {
        const std::size_t size = std::min(stream.size(), nextSize());
        for (std::string& line : framer.push(stream.substr(0, size))) outcome.lines.push_back(std::move(line));
        stream.remove_prefix(size);
    }
    outcome.rest = framer.buffer;
    return outcome;
}

Outcome expected(std::string_view stream) {
    Outcome outcome;
    for (std::size_t lf; (lf = stream.find('\n')) != std::string_view::npos; stream.remove_prefix(lf + 1)) {
        std::string_view line = stream.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) outcome.lines.emplace_back(line);
    }
    outcome.rest = stream;
    return outcome;
}

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t seed = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                         static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const std::string_view stream(reinterpret_cast<const char*>(data + 4), size - 4);

    const Outcome want = expected(stream);
    check(frame(stream, [&] { return stream.size(); }) == want, "whole stream framed wrong");
    check(frame(stream, [] { return std::size_t{1}; }) == want, "byte by byte framed wrong");
    const std::size_t longest = (seed >> 24) % 64 + 1;
    const Outcome pieces = frame(stream, [&] {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 8;
        return r % 8 == 0 ? std::size_t{r % 4096 + 1} : std::size_t{r % longest + 1};
    });
    check(pieces == want, "pieces framed wrong");
    return 0;
}
