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
// The one variable of "env" that is ours to set.
inline constexpr std::string_view configHomeVariable = "XDG_CONFIG_HOME";

// {"command": <helperPath>, "args": ["serve"]}, plus "env" when there is something to pass:
// `otherEnvironment` less any XDG_CONFIG_HOME of its own, and XDG_CONFIG_HOME = <configHome> when
// there is one (ConfigStore::configHomeForClients). `configHome` must pass canName.
JSONValue serverEntry(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome,
                      JSONValue::Object otherEnvironment = {});

// {"mcpServers": {"mossgate-mcp": serverEntry(helperPath, configHome)}}
JSONValue block(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome);

// False when the folder's name is not valid UTF-8. JSON, the clipboard and a command line carry
// text, where such a name would come out as another folder's, so it is named nowhere.
bool canName(const std::optional<std::filesystem::path>& configHome);

// The folder's name for a person to read: each byte that is no part of valid UTF-8 as \xNN.
std::string shownName(const std::filesystem::path& folder);

}  // namespace mossgate::ClientConfigBlock
