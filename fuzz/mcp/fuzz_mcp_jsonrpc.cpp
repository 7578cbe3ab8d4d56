// One client line as JSON and as a JSON-RPC request. Whatever reads back unchanged from both written
// forms; the compact form is stable, valid UTF-8 and holds no line feed (it is the wire's framing);
// the request is read exactly when the line is an object with a string "method".

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.hpp"
#include "core/JSONValue.hpp"
#include "core/Text.hpp"
#include "mcp/protocol/JSONRPCRequest.hpp"

using namespace mossgate;
using mossgate::fuzz::check;

namespace {

// Every accessor on every node; none may fail whatever the alternative.
void walk(const JSONValue& value) {
    (void)value.stringValue();
    (void)value.boolValue();
    (void)value.intValue();
    (void)value.doubleValue();
    (void)value["id"];
    if (const JSONValue::Array* array = value.arrayValue()) {
        for (const JSONValue& element : *array) walk(element);
    } else if (const JSONValue::Object* object = value.objectValue()) {
        for (const auto& [key, member] : *object) {
            check(value[key] == member, "member not found by its key");
            walk(member);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<JSONValue> value = JSONValue::decode(line);
    const std::optional<JSONRPCRequest> request = JSONRPCRequest::parse(line);
    if (!value) {
        check(!request, "request from unreadable JSON");
        return 0;
    }
    walk(*value);

    const std::string compact = value->serialized();
    check(compact.find('\n') == std::string::npos, "line feed in the compact form");
    check(text::isValidUTF8(compact), "compact form is not UTF-8");
    const std::optional<JSONValue> fromCompact = JSONValue::decode(compact);
    check(fromCompact && *fromCompact == *value, "compact form reads back different");
    check(fromCompact->serialized() == compact, "compact form not stable");

    const std::string pretty = value->prettyString();
    check(text::isValidUTF8(pretty), "pretty form is not UTF-8");
    const std::optional<JSONValue> fromPretty = JSONValue::decode(pretty);
    check(fromPretty && *fromPretty == *value, "pretty form reads back different");
    check(fromPretty->prettyString() == pretty, "pretty form not stable");

    const JSONValue::Object* object = value->objectValue();
    const std::optional<JSONValue> method = (*value)["method"];
    check(request.has_value() == (method && method->stringRef()), "request read when it should not, or not read");
    if (!request) return 0;
    check(request->method == *method->stringRef(), "method differs");
    check(request->id.has_value() == object->contains("id"), "id presence differs");
    if (request->id) check(*request->id == object->at("id"), "id differs");
    check(request->params.has_value() == object->contains("params"), "params presence differs");
    if (request->params) check(*request->params == object->at("params"), "params differ");

    // The reply envelopes carry the id back as sent.
    const JSONValue reply = JSONRPC::success(request->id, request->params.value_or(JSONValue()));
    const std::optional<JSONValue> replyRead = JSONValue::decode(reply.serialized());
    check(replyRead && *replyRead == reply, "reply reads back different");
    const std::optional<JSONValue> failure = JSONValue::decode(
        JSONRPC::failure(request->id, JSONRPCErrorCode::methodNotFound, "Method not found: " + request->method)
            .serialized());
    check(failure && (*failure)["id"] == request->id.value_or(JSONValue()), "failure id differs");
    return 0;
}
