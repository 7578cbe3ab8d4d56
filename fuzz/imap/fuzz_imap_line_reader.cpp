// Raw server bytes through the line framer, whole, byte by byte and in pieces whose sizes come from
// the input. Whatever the split, the same lines come out, in the same order, and the stream is
// refused at the same line or not at all. Every line is the stream's own bytes (with the CR LF that
// ended it), none is longer than the limit, and framing a line again gives that line back.
//
// Input: one byte for the limit (high bit set: the default limit, else a small one so refusals are
// reached), four bytes seeding the piece sizes, then the stream.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "imap/IMAPError.hpp"
#include "imap/IMAPLineReader.hpp"

using namespace mossgate;
using mossgate::fuzz::check;

namespace {

struct Outcome {
    std::vector<std::string> lines;
    bool refused = false;
    std::size_t pending = 0;  // when not refused

    bool operator==(const Outcome&) const = default;
};

// Feeds the stream in pieces of the sizes `nextSize` gives and takes every line after each piece.
template <typename NextSize>
Outcome frame(std::string_view stream, std::size_t limit, NextSize nextSize) {
    IMAPLineReader reader(limit);
    Outcome outcome;
    try {
        while (!stream.empty()) {
            const std::size_t size = std::min(stream.size(), nextSize());
            reader.append(stream.substr(0, size));
            stream.remove_prefix(size);
            while (auto line = reader.nextLine()) outcome.lines.push_back(std::move(*line));
        }
        outcome.pending = reader.pendingBytes();
    } catch (const IMAPError&) {
        outcome.refused = true;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::size_t limit = data[0] & 0x80 ? IMAPLineReader::defaultMaxLineBytes : std::size_t{data[0]} * 3;
    std::uint32_t seed = fuzz::seedFrom(data + 1);
    const std::string_view stream(reinterpret_cast<const char*>(data + 5), size - 5);

    const Outcome whole = frame(stream, limit, [&] { return stream.size(); });
    const Outcome bytes = frame(stream, limit, [] { return std::size_t{1}; });
    // Mostly short pieces, now and then a long one, so CR LF pairs and literals get cut everywhere.
    const std::size_t longest = (seed >> 24) % 64 + 1;
    const Outcome pieces = frame(stream, limit, [&] {
        seed = seed * 1664525u + 1013904223u;
        const std::uint32_t r = seed >> 8;
        return r % 8 == 0 ? std::size_t{r % 4096 + 1} : std::size_t{r % longest + 1};
    });
    check(bytes == whole, "byte by byte differs from whole");
    check(pieces == whole, "pieces differ from whole");

    std::size_t at = 0;
    for (const std::string& line : whole.lines) {
        check(line.size() <= limit, "line past the limit");
        check(stream.substr(at, line.size()) == line, "line is not the stream's bytes");
        check(stream.substr(at + line.size(), 2) == "\r\n", "line not ended by CR LF");
        at += line.size() + 2;

        const Outcome again = frame(line + "\r\n", limit, [] { return std::size_t{1} << 30; });
        check(!again.refused && again.pending == 0 && again.lines.size() == 1 && again.lines[0] == line,
              "line framed again differs");
    }
    if (!whole.refused) check(at + whole.pending == stream.size(), "bytes lost or made up");
    return 0;
}
