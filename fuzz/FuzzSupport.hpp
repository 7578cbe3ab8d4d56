#pragma once

// What the fuzzers share: an invariant check that aborts (so libFuzzer records the input) and the
// little-endian seed a few leading input bytes give for choosing split points.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace mossgate::fuzz {

inline void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

inline std::uint32_t seedFrom(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace mossgate::fuzz
