/*
 * Routes one JSON-RPC message to its answer. handleRaw parses the bytes, passes the request to
 * handle and serializes what comes back; handle picks the answer by method name, building
 * initialize and tools/call replies in their own methods. Tool calls go through the MCPTools value
 * the server owns, and nothing is kept between messages.
 */
#include "mcp/protocol/MCPServer.hpp"

#include "core/AppLogger.hpp"
#include "core/MossgateConstants.hpp"
#include "mcp/tools/MCPToolSchemas.hpp"

namespace mossgate {

MCPServer::MCPServer(MCPTools tools) : tools_(std::move(tools)) {}

std::optional<std::string> MCPServer::handleRaw(std::string_view bytes) const {
    try {
        std::optional<JSONRPCRequest> request = JSONRPCRequest::parse(bytes);
        // Every parse failure, a valid object without a method included, gets -32700 with a null
        // id.
        if (!request) return JSONRPC::failure(std::nullopt, JSONRPCErrorCode::parseError, "Parse error").serialized();
        std::optional<JSONValue> reply = handle(*request);
        if (!reply) return std::nullopt;
        return reply->serialized();
    } catch (...) {
        // Only resource exhaustion gets here; the client still hears that its line was not served.
        return JSONRPC::failure(std::nullopt, JSONRPCErrorCode::parseError, "Parse error").serialized();
    }
}

std::optional<JSONValue> MCPServer::handle(const JSONRPCRequest& request) const {
    // Checked first, so a message without id gets no reply even when its method is unknown.
    if (request.isNotification()) return std::nullopt;
    const std::string& method = request.method;
    if (method == "initialize") return initializeAnswer(request);
    // Here the message has an id, yet these names still get no reply.
    if (method == "notifications/initialized" || method == "notifications/cancelled" || method == "initialized")
        return std::nullopt;
    if (method == "ping") return JSONRPC::success(request.id, JSONValue::Object{});
    if (method == "tools/list")
        return JSONRPC::success(request.id, JSONValue::Object{{"tools", MCPToolSchemas::toolsListJSON()}});
    if (method == "tools/call") return toolsCallAnswer(request);
    return JSONRPC::failure(request.id, JSONRPCErrorCode::methodNotFound, "Method not found: " + method);
}

JSONValue MCPServer::initializeAnswer(const JSONRPCRequest& request) const {
    std::string version(defaultProtocolVersion);
    if (request.params) {
        // Echoes the client's protocolVersion when it is a string; otherwise, or without params,
        // the default is sent. Example: {"protocolVersion":5} gives 2024-11-05.
        if (std::optional<JSONValue> v = (*request.params)["protocolVersion"]) {
            if (std::optional<std::string> s = v->stringValue()) version = std::move(*s);
        }
    }
    AppLogger::info(AppLogger::Category::mcp, "initialize (protocol " + version + ")");
    return JSONRPC::success(
        request.id, JSONValue::Object{
                        {"protocolVersion", version},
                        {"capabilities", JSONValue::Object{{"tools", JSONValue::Object{{"listChanged", false}}}}},
                        {"serverInfo", JSONValue::Object{{"name", MossgateConstants::productName},
                                                         {"version", MossgateConstants::version}}},
                    });
}

JSONValue MCPServer::toolsCallAnswer(const JSONRPCRequest& request) const {
    std::optional<std::string> name;
    std::optional<JSONValue> arguments;
    if (request.params) {
        // A non-string name leaves name empty and ends in -32602; missing arguments become an
        // empty object, but arguments of another type are passed on as they are.
        if (std::optional<JSONValue> n = (*request.params)["name"]) name = n->stringValue();
        arguments = (*request.params)["arguments"];
    }
    if (!name) return JSONRPC::failure(request.id, JSONRPCErrorCode::invalidParams, "tools/call requires a 'name'.");

    const ToolCallResult result = tools_.handle(*name, arguments.value_or(JSONValue::Object{}));
    // The structured result goes out twice, pretty-printed as text content and as
    // structuredContent; a tool error is still a JSON-RPC success, with isError set.
    JSONValue::Array content{JSONValue::Object{{"type", "text"}, {"text", result.structured.prettyString()}}};
    return JSONRPC::success(request.id, JSONValue::Object{
                                            {"content", std::move(content)},
                                            {"structuredContent", result.structured},
                                            {"isError", result.isError},
                                        });
}

}  // namespace mossgate
