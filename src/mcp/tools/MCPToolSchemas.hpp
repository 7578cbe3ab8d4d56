#pragma once

// The tool catalogue of the MCP server: one table holds each tool's wire name, the text an AI
// client reads to choose it, the JSON Schema of its arguments and the MCPTools member that runs
// it. The catalogue (tools/list), the name lookup and the dispatch of tools/call all read that
// table, so adding a tool means a case below (a new last case also moves toolCount), its row in
// the table and its handler. The schemas are advertised only; each tool checks its own arguments.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONValue.hpp"
#include "mcp/protocol/ToolCallResult.hpp"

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

// The cases run in catalogue order; the last one closes the count.
inline constexpr std::size_t toolCount = static_cast<std::size_t>(ToolName::trashMessage) + 1;

// Every tool, in catalogue order.
inline constexpr std::array<ToolName, toolCount> allToolNames = [] {
    std::array<ToolName, toolCount> tools{};
    for (std::size_t i = 0; i < toolCount; ++i) tools[i] = static_cast<ToolName>(i);
    return tools;
}();

// "get_status", "list_folders", ...
std::string_view rawValue(ToolName tool);
// Exact, case-sensitive match of a wire name; none for any other text.
std::optional<ToolName> toolNameFromRaw(std::string_view name);

struct MCPToolDefinition {
    std::string name;
    std::string description;
    JSONValue inputSchema;
    std::optional<JSONValue> outputSchema;  // advertised only when set

    // {"name", "description", "inputSchema"} and "outputSchema" when there is one.
    JSONValue toJSON() const;
};

class MCPTools;

// One row of the tool table: the tool, what the catalogue advertises for it and the member of
// MCPTools that runs it (it may throw; MCPTools::handle maps the failure).
struct MCPToolEntry {
    using Handler = ToolCallResult (MCPTools::*)(const JSONValue& arguments) const;

    ToolName tool;
    MCPToolDefinition definition;
    Handler handler;
};

namespace MCPToolSchemas {

// The tool table, one row per tool in ToolName order; built once per process.
const std::vector<MCPToolEntry>& table();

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
