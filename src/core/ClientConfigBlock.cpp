#include "core/ClientConfigBlock.hpp"

namespace mossgate::ClientConfigBlock {

JSONValue serverEntry(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome,
                      JSONValue::Object otherEnvironment) {
    JSONValue::Object entry{{"command", helperPath}, {"args", JSONValue::strings({"serve"})}};
    JSONValue::Object env = std::move(otherEnvironment);
    env.erase(std::string(configHomeVariable));
    if (configHome) env.emplace(std::string(configHomeVariable), configHome->string());
    if (!env.empty()) entry.emplace("env", std::move(env));
    return entry;
}

JSONValue block(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome) {
    return JSONValue::Object{
        {"mcpServers", JSONValue::Object{{std::string(serverName), serverEntry(helperPath, configHome)}}}};
}

}  // namespace mossgate::ClientConfigBlock
