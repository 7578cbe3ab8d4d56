#include "core/ClientConfigBlock.hpp"

namespace mossgate::ClientConfigBlock {

JSONValue serverEntry(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome) {
    JSONValue::Object entry{{"command", helperPath}, {"args", JSONValue::strings({"serve"})}};
    if (configHome) entry.emplace("env", JSONValue::Object{{"XDG_CONFIG_HOME", configHome->string()}});
    return entry;
}

JSONValue block(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome) {
    return JSONValue::Object{
        {"mcpServers", JSONValue::Object{{std::string(serverName), serverEntry(helperPath, configHome)}}}};
}

}  // namespace mossgate::ClientConfigBlock
