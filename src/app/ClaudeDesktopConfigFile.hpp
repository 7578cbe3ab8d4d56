#pragma once

// Claude Desktop's configuration file, claude_desktop_config.json: whether it lists our server, and
// merging our entry into it without touching anything else the user or the client keeps there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate::ClaudeDesktopConfigFile {

// The configuration home (ConfigStore::configHome) plus "Claude/claude_desktop_config.json".
std::filesystem::path defaultLocation();

// True when the text is a JSON object whose "mcpServers" object has a "mossgate-mcp" member.
bool listsServer(std::string_view text);

// The whole file with our entry (ClientConfigBlock::serverEntry) added or replaced, pretty-printed;
// an earlier entry's "env" keeps every member but XDG_CONFIG_HOME, and an "env" left empty goes.
// None when the text must not be rewritten: not JSON, not an object, "mcpServers" not an object, an
// earlier entry's "env" neither an object nor null, or a number our JSON tree cannot hold exactly
// (an integer beyond 64 bits). `text` none means there is no file yet.
std::optional<std::string> merged(const std::optional<std::string>& text, const std::string& helperPath,
                                  const std::optional<std::filesystem::path>& configHome);

// Whether the file at `file` lists the server; every failure reads as false.
bool fileListsServer(const std::filesystem::path& file);

// Merges the entry into the file. A symbolic link is followed and the file it points to is
// replaced; the permission bits are kept; missing folders are created. Throws
// std::runtime_error (the file untouched) on any failure.
void install(const std::filesystem::path& file, const std::string& helperPath,
             const std::optional<std::filesystem::path>& configHome);

}  // namespace mossgate::ClaudeDesktopConfigFile
