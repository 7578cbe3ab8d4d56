// One logical response line → tokens → every parser that reads tokens or raw lines.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imap/IMAPParser.hpp"

using namespace mossgate;

namespace {

void walkLists(const IMAPToken& token) {
    if (!token.isList()) return;
    (void)IMAPParser::parseBodyStructure(token.items);
    (void)IMAPParser::parseEnvelope(token.items);
    for (const auto& item : token.items) walkLists(item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto tokens = IMAPParser::tokenize(line);
    (void)IMAPParser::parseList(tokens);
    (void)IMAPParser::parseFetchMessage(tokens);
    (void)IMAPParser::parseSearchUIDs(tokens);
    (void)IMAPParser::parseCapabilities(tokens);
    for (const auto& token : tokens) walkLists(token);
    (void)IMAPParser::parseCompletion(line, "A0001");
    (void)IMAPParser::extractFirstLiteral(line);
    (void)IMAPParser::trailingLiteralLength(line);
    return 0;
}
