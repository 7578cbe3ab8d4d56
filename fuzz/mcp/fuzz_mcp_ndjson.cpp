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

#include "FuzzSupport.hpp"
#include "mcp/transport/MCPTransportStdio.hpp"

using namespace mossgate;
using mossgate::fuzz::check;

namespace {

struct Outcome {
    std::vector<NDJSONFramer::Line> lines;
    std::string rest;

    bool operator==(const Outcome&) const = default;
};

template <typename NextSize>
Outcome frame(std::string_view stream, std::size_t limit, NextSize nextSize) {
    NDJSONFramer framer(limit);
    Outcome outcome;
    while (!stream.empty()) {
        const std::size_t size = std::min(stream.size(), nextSize());
        for (NDJSONFramer::Line& line : framer.push(stream.substr(0, size))) outcome.lines.push_back(std::move(line));
        stream.remove_prefix(size);
    }
    outcome.rest = framer.pending();
    if (auto last = framer.finish()) outcome.lines.push_back(std::move(*last));
    return outcome;
}

// A plain split of the whole stream, for reference.
Outcome expected(std::string_view stream, std::size_t limit) {
    Outcome outcome;
    auto add = [&](std::string_view line) {
        if (line.size() > limit) return outcome.lines.push_back({"", true});
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) outcome.lines.push_back({std::string(line)});
    };
    for (std::size_t lf; (lf = stream.find('\n')) != std::string_view::npos; stream.remove_prefix(lf + 1))
        add(stream.substr(0, lf));
    outcome.rest = stream.size() > limit ? std::string() : std::string(stream);
    add(stream);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t seed = fuzz::seedFrom(data);
    const std::string_view stream(reinterpret_cast<const char*>(data + 4), size - 4);

    // Mostly the real limit; now and then a small one, so overlong lines are reached.
    const std::size_t limit = seed % 4 == 0 ? (seed >> 2) % 64 : NDJSONFramer::defaultMaxLineBytes;
    const Outcome want = expected(stream, limit);
    check(frame(stream, limit, [&] { return stream.size(); }) == want, "whole stream framed wrong");
    check(frame(stream, limit, [] { return std::size_t{1}; }) == want, "byte by byte framed wrong");
    const std::size_t longest = (seed >> 24) % 64 + 1;
    const Outcome pieces = frame(stream, limit, [&] {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 8;
        return r % 8 == 0 ? std::size_t{r % 4096 + 1} : std::size_t{r % longest + 1};
    });
    check(pieces == want, "pieces framed wrong");
    return 0;
}
