// Any bytes as config.json: decoding never crashes, and whatever decodes survives an
// encode/decode round trip unchanged.

#include "core/ConfigStore.hpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto config = mossgate::ConfigStore::decode(bytes);
    if (!config) return 0;
    const auto again = mossgate::ConfigStore::decode(mossgate::ConfigStore::encode(*config));
    if (!again || !(*again == *config)) std::abort();
    return 0;
}
