#pragma once

// The tool catalogue of the MCP server: the nine tool names in their fixed order, the text an AI
// client reads to choose a tool, and the JSON Schema of each tool's arguments. The schemas are
// advertised only; each tool checks its own arguments.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONValue.hpp"

namespace mossgate {

enum class ToolName {
    getStatus,
    listFolders,
    searchInbox,
    getMessageSummary,
    getMessageBody,
    proposeInboxCleanup,
    moveMessage,
    markAsRead,
    trashMessage,
};

// Every tool, in catalogue order.
inline constexpr std::array<ToolName, 9> allToolNames{
    ToolName::getStatus,         ToolName::listFolders,    ToolName::searchInbox,
    ToolName::getMessageSummary, ToolName::getMessageBody, ToolName::proposeInboxCleanup,
    ToolName::moveMessage,       ToolName::markAsRead,     ToolName::trashMessage,
};

// "get_status", "list_folders", ...
std::string_view rawValue(ToolName tool);
// Exact, case-sensitive match of a wire name; none for any other text.
std::optional<ToolName> toolNameFromRaw(std::string_view name);

struct MCPToolDefinition {
    std::string name;
    std::string description;
    JSONValue inputSchema;

    // {"name", "description", "inputSchema"}
    JSONValue toJSON() const;
};

namespace MCPToolSchemas {

const MCPToolDefinition& getStatus();
const MCPToolDefinition& listFolders();
const MCPToolDefinition& searchInbox();
const MCPToolDefinition& getMessageSummary();
const MCPToolDefinition& getMessageBody();
const MCPToolDefinition& proposeInboxCleanup();
const MCPToolDefinition& moveMessage();
const MCPToolDefinition& markAsRead();
const MCPToolDefinition& trashMessage();

// The nine definitions in catalogue order; built once per process.
const std::vector<MCPToolDefinition>& all();
const MCPToolDefinition& definition(ToolName tool);
// The array that tools/list answers.
JSONValue toolsListJSON();

}  // namespace MCPToolSchemas
}  // namespace mossgate
