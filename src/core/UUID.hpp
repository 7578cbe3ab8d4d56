#pragma once
// A random 128-bit identifier (version 4 UUID).

#include <array>
#include <cstdint>
#include <string>

namespace mossgate {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    static UUID random();
    // Lower-case 8-4-4-4-12 form.
    std::string string() const;
    bool operator==(const UUID&) const = default;
};

}  // namespace mossgate
