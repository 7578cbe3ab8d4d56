#include "app/ClaudeDesktopConfigFile.hpp"

#include <sys/stat.h>

#include <stdexcept>
#include <system_error>

#include "core/AtomicFile.hpp"
#include "core/ClientConfigBlock.hpp"
#include "core/ConfigStore.hpp"
#include "core/JSONValue.hpp"

namespace mossgate::ClaudeDesktopConfigFile {

namespace fs = std::filesystem;

namespace {

// Far above any real client configuration; a larger file is not ours to rewrite.
constexpr std::size_t maxFileBytes = 16 * 1024 * 1024;

// Our JSON tree holds integers as 64-bit values; a longer integer literal would come back as a
// rounded double, so such a file is left alone.
bool integersFit(std::string_view text) {
    constexpr std::string_view maxPositive = "9223372036854775807";
    constexpr std::string_view maxNegative = "9223372036854775808";
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        bool integral = true;
        while (i < text.size()) {
            const char d = text[i];
            if (d == '.' || d == 'e' || d == 'E' || d == '+')
                integral = false;
            else if (d != '-' && (d < '0' || d > '9'))
                break;
            ++i;
        }
        if (!integral) continue;
        std::string_view digits = text.substr(start, i - start);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative) digits.remove_prefix(1);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        const std::string_view limit = negative ? maxNegative : maxPositive;
        if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return false;
    }
    return true;
}

// What an earlier entry's "env" holds besides our own variable: the user's (a bus address, say), kept
// as it is. None when that "env" is there but no object, so that nothing can be merged into it.
std::optional<JSONValue::Object> usersEnvironment(const JSONValue& earlierEntry) {
    const JSONValue::Object* entry = earlierEntry.objectValue();
    if (!entry) return JSONValue::Object{};
    const auto env = entry->find("env");
    if (env == entry->end() || env->second.isNull()) return JSONValue::Object{};
    if (!env->second.objectValue()) return std::nullopt;
    return *env->second.objectValue();
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

}  // namespace

fs::path defaultLocation() {
    return ConfigStore::configHome() / "Claude" / "claude_desktop_config.json";
}

bool listsServer(std::string_view text) {
    const auto root = JSONValue::decode(text);
    if (!root || !root->objectValue()) return false;
    const auto servers = (*root)["mcpServers"];
    if (!servers || !servers->objectValue()) return false;
    return servers->objectValue()->contains(ClientConfigBlock::serverName);
}

std::optional<std::string> merged(const std::optional<std::string>& text, const std::string& helperPath,
                                  const std::optional<fs::path>& configHome) {
    JSONValue::Object root;
    if (text) {
        if (!integersFit(*text)) return std::nullopt;
        const auto parsed = JSONValue::decode(*text);
        if (!parsed || !parsed->objectValue()) return std::nullopt;
        root = *parsed->objectValue();
    }
    JSONValue::Object servers;
    if (auto found = root.find("mcpServers"); found != root.end()) {
        if (!found->second.objectValue()) return std::nullopt;
        servers = *found->second.objectValue();
    }
    const std::string name(ClientConfigBlock::serverName);
    JSONValue::Object kept;
    if (auto earlier = servers.find(name); earlier != servers.end()) {
        auto env = usersEnvironment(earlier->second);
        if (!env) return std::nullopt;
        kept = std::move(*env);
    }
    servers[name] = ClientConfigBlock::serverEntry(helperPath, configHome, std::move(kept));
    root["mcpServers"] = JSONValue(std::move(servers));
    return JSONValue(std::move(root)).prettyString();
}

bool fileListsServer(const fs::path& file) {
    const AtomicFile::ReadResult read = AtomicFile::read(file, maxFileBytes);
    return read.status == AtomicFile::ReadResult::Status::read && read.bytes.size() <= maxFileBytes &&
           listsServer(read.bytes);
}

void install(const fs::path& file, const std::string& helperPath, const std::optional<fs::path>& configHome) {
    using Status = AtomicFile::ReadResult::Status;
    const fs::path target = AtomicFile::resolveLinks(file);
    const AtomicFile::ReadResult read = AtomicFile::read(target, maxFileBytes);
    std::optional<std::string> text;
    mode_t mode = 0;
    switch (read.status) {
        case Status::absent: {
            // A link that points nowhere is the user's to mend, not ours to fill in.
            if (target != file) fail("the link " + file.string() + " points to no file");
            // A new file gets what the user's umask allows for an ordinary file, as the client would.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
            break;
        }
        case Status::unopenable:
            fail("cannot read " + target.string());
        case Status::notRegular:
            fail(target.string() + " is not a regular file");
        case Status::read:
            if (read.bytes.size() > maxFileBytes) fail(target.string() + " is too large");
            text = read.bytes;
            mode = read.mode;
            break;
    }
    const auto next = merged(text, helperPath, configHome);
    if (!next) fail(target.string() + " is not a configuration this app can rewrite");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) fail("cannot create " + target.parent_path().string());
    AtomicFile::replace(target, *next, mode);
}

}  // namespace mossgate::ClaudeDesktopConfigFile
