// Decoded HTML bodies through the flattening and the snippet; the first byte is the snippet length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "imap/HTMLText.hpp"

using namespace mossgate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t maxChars = data[0];
    const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = IMAPParser::htmlToText(html);
    (void)IMAPParser::snippet(text, maxChars);
    (void)IMAPParser::snippet(html, maxChars * 8);
    return 0;
}
