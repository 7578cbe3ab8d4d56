#pragma once

// The result of one tool call: the tool's structured JSON (always an object) and whether the call
// failed. Safety blocks, dry runs and withheld bodies are ordinary results (isError false).

#include <string>
#include <utility>

#include "core/JSONValue.hpp"

namespace mossgate {

struct ToolCallResult {
    JSONValue structured;
    bool isError = false;

    ToolCallResult(JSONValue structured, bool isError = false) : structured(std::move(structured)), isError(isError) {}

    // {"error": message} with the error flag set.
    static ToolCallResult error(std::string message) {
        return ToolCallResult(JSONValue::Object{{"error", std::move(message)}}, true);
    }
};

}  // namespace mossgate
