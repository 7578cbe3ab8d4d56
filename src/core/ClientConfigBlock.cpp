/*
 * Builds the JSON block that registers the helper with a client, and turns a folder's raw bytes
 * into text a person can read. block wraps serverEntry under "mcpServers", while canName and
 * shownName decide whether a configuration folder can be named and how it is shown otherwise.
 */
#include "core/ClientConfigBlock.hpp"

#include <cstdio>

#include "core/Text.hpp"

namespace mossgate::ClientConfigBlock {

JSONValue serverEntry(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome,
                      JSONValue::Object otherEnvironment) {
    JSONValue::Object entry{{"command", helperPath}, {"args", JSONValue::strings({"serve"})}};
    JSONValue::Object env = std::move(otherEnvironment);
    // Erased first so only configHome sets the variable: without one, a caller's XDG_CONFIG_HOME
    // is dropped, and "env" is omitted once nothing remains.
    env.erase(std::string(configHomeVariable));
    if (configHome) env.emplace(std::string(configHomeVariable), configHome->string());
    if (!env.empty()) entry.emplace("env", std::move(env));
    return entry;
}

JSONValue block(const std::string& helperPath, const std::optional<std::filesystem::path>& configHome) {
    return JSONValue::Object{
        {"mcpServers", JSONValue::Object{{std::string(serverName), serverEntry(helperPath, configHome)}}}};
}

bool canName(const std::optional<std::filesystem::path>& configHome) {
    return !configHome || text::isValidUTF8(configHome->native());
}

std::string shownName(const std::filesystem::path& folder) {
    const std::string_view bytes = folder.native();
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the sequence length; a slice that fails validation, even one cut
        // short at the end, emits only its lead byte as \xNN and moves on one byte.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (text::isValidUTF8(bytes.substr(i, length))) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
        out += escaped;
        ++i;
    }
    return out;
}

}  // namespace mossgate::ClientConfigBlock
