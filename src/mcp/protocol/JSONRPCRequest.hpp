#pragma once

// JSON-RPC 2.0 framing of the MCP server: one incoming message parsed leniently (only what routing
// needs), and the two reply envelopes. Nothing here knows MCP methods.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/JSONValue.hpp"

namespace mossgate {

struct JSONRPCRequest {
    // The "id" member exactly as read; absent only when the message has none (an explicit null
    // id is present).
    std::optional<JSONValue> id;
    std::string method;
    std::optional<JSONValue> params;

    bool isNotification() const { return !id.has_value(); }

    // None for unreadable JSON, anything but an object, or a missing / non-string "method".
    static std::optional<JSONRPCRequest> parse(std::string_view bytes);
};

namespace JSONRPCErrorCode {
inline constexpr std::int64_t parseError = -32700;
inline constexpr std::int64_t invalidRequest = -32600;
inline constexpr std::int64_t methodNotFound = -32601;
inline constexpr std::int64_t invalidParams = -32602;
inline constexpr std::int64_t internalError = -32603;
}  // namespace JSONRPCErrorCode

namespace JSONRPC {
// {"jsonrpc":"2.0","id":<id or null>,"result":<result>}
JSONValue success(const std::optional<JSONValue>& id, JSONValue result);
// {"jsonrpc":"2.0","id":<id or null>,"error":{"code","message"[,"data"]}}
JSONValue failure(const std::optional<JSONValue>& id, std::int64_t code, std::string message,
                  std::optional<JSONValue> data = std::nullopt);
}  // namespace JSONRPC

}  // namespace mossgate
