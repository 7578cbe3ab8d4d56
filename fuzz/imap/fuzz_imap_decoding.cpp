// Header words and body bytes through the transfer and charset decoders. The first byte picks the
// transfer encoding, the bytes up to the first line feed name the charset, the rest is the data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imap/IMAPParser.hpp"

using namespace mossgate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)IMAPParser::decodeRFC2047(std::string(input));
    if (input.empty()) return 0;

    static constexpr std::string_view encodings[] = {"7bit", "BASE64", "quoted-printable", "8bit"};
    const std::string_view encoding = encodings[static_cast<unsigned char>(input[0]) % 4];
    input.remove_prefix(1);
    std::optional<std::string> charset;
    if (const std::size_t newline = input.find('\n'); newline != std::string_view::npos && newline <= 64) {
        charset = std::string(input.substr(0, newline));
        input.remove_prefix(newline + 1);
    }
    (void)IMAPParser::decodeText(input, encoding, charset);
    (void)IMAPParser::decodeCharset(input, charset);
    (void)IMAPParser::decodeQuotedPrintable(input, true);
    (void)IMAPParser::decodeBase64(input);
    if (charset) (void)IMAPParser::decodeEncodedWord(*charset, "B", input);
    return 0;
}
