#pragma once

// The block that registers the helper with an MCP client: what `print-config` prints and what the
// setup app copies and merges into Claude Desktop's file. Only the helper path differs between them.
// Clients start the helper with a bare environment (HOME, PATH and a few more), so a configuration
// folder other than the default travels in the block's "env".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/JSONValue.hpp"

namespace mossgate::ClientConfigBlock {

// The key under which every client lists the server.
inline constexpr std::string_view serverName = "mossgate-mcp";

// {"command": <helperPath>, "args": ["serve"]}, plus "env": {"XDG_CONFIG_HOME": <configHome>} when
// there is one to pass (ConfigStore::configHomeForClients).
JSONValue serverEntry(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome);

// {"mcpServers": {"mossgate-mcp": serverEntry(helperPath, configHome)}}
JSONValue block(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome);

}  // namespace mossgate::ClientConfigBlock
