#include "core/ClientConfigBlock.hpp"

namespace mossgate::ClientConfigBlock {

JSONValue serverEntry(const std::string& helperPath) {
    return JSONValue::Object{{"command", helperPath}, {"args", JSONValue::strings({"serve"})}};
}

JSONValue block(const std::string& helperPath) {
    return JSONValue::Object{{"mcpServers", JSONValue::Object{{std::string(serverName), serverEntry(helperPath)}}}};
}

}  // namespace mossgate::ClientConfigBlock
