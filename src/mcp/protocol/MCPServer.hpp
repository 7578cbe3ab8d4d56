#pragma once

// MCPServer: the Model Context Protocol endpoint over one tool set. Takes one raw JSON-RPC message
// at a time and gives the compact reply, or none when the message gets no reply. It offers
// initialize, ping, tools/list and tools/call and keeps no session state: tools are served before,
// without or after initialize. Holds only constants besides its tool set.

#include <optional>
#include <string>
#include <string_view>

#include "core/JSONValue.hpp"
#include "mcp/protocol/JSONRPCRequest.hpp"
#include "mcp/tools/MCPTools.hpp"

namespace mossgate {

class MCPServer {
  public:
    explicit MCPServer(MCPTools tools);

    // The whole road of one message. Unparsable input gets -32700 with id null. Never throws.
    std::optional<std::string> handleRaw(std::string_view bytes) const;
    // Routing of a parsed request: none for a message without id and for the notification methods.
    std::optional<JSONValue> handle(const JSONRPCRequest& request) const;

    const MCPTools& tools() const { return tools_; }

  private:
    static constexpr std::string_view defaultProtocolVersion = "2024-11-05";

    JSONValue initializeAnswer(const JSONRPCRequest& request) const;
    JSONValue toolsCallAnswer(const JSONRPCRequest& request) const;

    MCPTools tools_;
};

}  // namespace mossgate
