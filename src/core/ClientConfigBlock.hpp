#pragma once

// The block that registers the helper with an MCP client: what `print-config` prints and what the
// setup app copies and merges into Claude Desktop's file. Only the helper path differs between them.

#include <string>
#include <string_view>

#include "core/JSONValue.hpp"

namespace mossgate::ClientConfigBlock {

// The key under which every client lists the server.
inline constexpr std::string_view serverName = "mossgate-mcp";

// {"command": <helperPath>, "args": ["serve"]}
JSONValue serverEntry(const std::string& helperPath);

// {"mcpServers": {"mossgate-mcp": serverEntry(helperPath)}}
JSONValue block(const std::string& helperPath);

}  // namespace mossgate::ClientConfigBlock
