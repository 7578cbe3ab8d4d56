/*
 * Makes random version 4 UUIDs from kernel random bytes and formats them as lower-case hex.
 */
#include "core/UUID.hpp"

#include <sys/random.h>

#include <cstdio>
#include <random>

namespace mossgate {

UUID UUID::random() {
    UUID id;
    // If getrandom fails or returns fewer than 16 bytes, every byte is refilled from
    // std::random_device.
    if (getrandom(id.bytes.data(), id.bytes.size(), 0) != static_cast<ssize_t>(id.bytes.size())) {
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<std::uint8_t>(device());
    }
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::string UUID::string() const {
    std::string out;
    out.reserve(36);
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace mossgate
