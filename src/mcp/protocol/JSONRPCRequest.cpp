/*
 * Turns raw bytes into a JSONRPCRequest and builds the two reply envelopes. parse checks only that
 * the message is a JSON object with a string method, and both success and failure put a null id in
 * the envelope when none is given.
 */
#include "mcp/protocol/JSONRPCRequest.hpp"

namespace mossgate {

std::optional<JSONRPCRequest> JSONRPCRequest::parse(std::string_view bytes) {
    std::optional<JSONValue> value = JSONValue::decode(bytes);
    if (!value) return std::nullopt;
    const JSONValue::Object* object = value->objectValue();
    if (!object) return std::nullopt;
    auto method = object->find("method");
    if (method == object->end()) return std::nullopt;
    // A method that is not a string gives no name, so the message is refused just like unreadable
    // JSON.
    std::optional<std::string> name = method->second.stringValue();
    if (!name) return std::nullopt;

    JSONRPCRequest request;
    request.method = std::move(*name);
    // The jsonrpc member is never checked and id is copied whatever its type, so an id of null or
    // of an object still makes a request, not a notification.
    if (auto id = object->find("id"); id != object->end()) request.id = id->second;
    if (auto params = object->find("params"); params != object->end()) request.params = params->second;
    return request;
}

namespace JSONRPC {

JSONValue success(const std::optional<JSONValue>& id, JSONValue result) {
    return JSONValue::Object{{"jsonrpc", "2.0"}, {"id", id.value_or(JSONValue())}, {"result", std::move(result)}};
}

JSONValue failure(const std::optional<JSONValue>& id, std::int64_t code, std::string message,
                  std::optional<JSONValue> data) {
    JSONValue::Object error{{"code", code}, {"message", std::move(message)}};
    if (data) error.emplace("data", std::move(*data));
    return JSONValue::Object{{"jsonrpc", "2.0"}, {"id", id.value_or(JSONValue())}, {"error", std::move(error)}};
}

}  // namespace JSONRPC
}  // namespace mossgate
