// One logical response line → tokens → every parser that reads tokens or raw lines. The client
// parses the flat tokens; the tree and every parser reading it must agree with them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.hpp"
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
    const auto flat = IMAPParser::tokenizeFlat(line);
    const auto tokens = flat.toTokens();
    fuzz::check(IMAPTokenList::of(tokens).toTokens() == tokens, "flat view of the tree");
    fuzz::check(IMAPParser::parseList(flat) == IMAPParser::parseList(tokens), "LIST flat and tree");
    fuzz::check(IMAPParser::parseFetchMessage(flat) == IMAPParser::parseFetchMessage(tokens), "FETCH flat and tree");
    fuzz::check(IMAPParser::parseFetchItems(flat) == IMAPParser::parseFetchItems(tokens), "FETCH items flat and tree");
    fuzz::check(IMAPParser::parseSearchUIDs(flat) == IMAPParser::parseSearchUIDs(tokens), "SEARCH flat and tree");
    (void)IMAPParser::parseCapabilities(flat);
    for (const auto& token : tokens) walkLists(token);
    (void)IMAPParser::parseCompletion(line, "A0001");
    (void)IMAPParser::extractFirstLiteral(line);
    // Asked for the message the line is about, so the walk goes past its UID.
    const auto items = IMAPParser::parseFetchItems(flat);
    (void)IMAPParser::fetchBodySection(line, items ? items->uid : 1, "1");
    (void)IMAPParser::trailingLiteralLength(line);
    return 0;
}
