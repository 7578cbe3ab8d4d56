#pragma once
// JSON pieces that several mail tools build from a fetched message.

#include <optional>
#include <string>
#include <vector>

#include "core/JSONValue.hpp"
#include "imap/IMAPModels.hpp"
#include "mcp/tools/MCPTools.hpp"

namespace mossgate::MessageJSON {

// What a client sees in place of a withheld snippet.
inline constexpr const char* withheldSnippet = "[withheld: sensitive]";

// The envelope's date text, else the internal date text, else null; both as the server sent them.
JSONValue date(const IMAPMessage& message);

// "[withheld: sensitive]" when withheld, else the snippet text or null.
JSONValue snippet(const MCPTools::SnippetResult& result);

// [{"name", "email", "display"}, ...] in list order.
JSONValue addresses(const std::vector<IMAPAddress>& list);

}  // namespace mossgate::MessageJSON
