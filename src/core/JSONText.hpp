#pragma once
// The JSON text forms both of our writers share: the configuration file and the MCP server's
// JSONValue. Reading goes through nlohmann/json; these only write.

#include <cstdint>
#include <string>
#include <string_view>

namespace mossgate {

// Appends `s` as a JSON string: quotes, backslash and C0 controls escaped (\n, \t and the other
// short forms where JSON has one, \u00XX otherwise); slashes, DEL and non-ASCII text as they are.
// `s` must be valid UTF-8; what to do with anything else is the caller's decision.
void appendJSONString(std::string& out, std::string_view s);

// Appends a whole number in plain decimal.
void appendJSONInteger(std::string& out, std::int64_t value);

}  // namespace mossgate
