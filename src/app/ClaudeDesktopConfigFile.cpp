#include "app/ClaudeDesktopConfigFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/ClientConfigBlock.hpp"
#include "core/JSONValue.hpp"

namespace mossgate::ClaudeDesktopConfigFile {

namespace fs = std::filesystem;

namespace {

// Far above any real client configuration; a larger file is not ours to rewrite.
constexpr std::uintmax_t maxFileBytes = 16 * 1024 * 1024;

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

[[noreturn]] void fail(const std::string& what, int error = 0) {
    if (error) throw std::runtime_error(what + ": " + std::strerror(error));
    throw std::runtime_error(what);
}

// The file a path names once every symbolic link is followed; the path itself when it is none.
fs::path resolvedTarget(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(file, ec))) return file;
    fs::path target = fs::canonical(file, ec);
    if (ec) fail("cannot follow the link " + file.string(), ec.value());
    return target;
}

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

void writeAtomically(const fs::path& target, const std::string& bytes, std::optional<mode_t> mode) {
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor file{::mkstemp(name.data())};
    if (file.fd < 0) fail("cannot create a file in " + target.parent_path().string(), errno);
    const std::string temporary(name.data());
    auto abandon = [&](const std::string& what, int error) {
        ::unlink(temporary.c_str());
        fail(what, error);
    };
    // A new file gets what the user's umask allows for an ordinary file, as the client would.
    mode_t bits = 0;
    if (mode) {
        bits = *mode;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        bits = 0666 & ~mask;
    }
    if (::fchmod(file.fd, bits) != 0) abandon("cannot set the mode of " + temporary, errno);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) abandon("cannot write " + temporary, errno);
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.fd) != 0) abandon("cannot flush " + temporary, errno);
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) abandon("cannot close " + temporary, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) abandon("cannot replace " + target.string(), errno);
}

}  // namespace

fs::path defaultLocation() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/") / ".config";
    }
    return base / "Claude" / "claude_desktop_config.json";
}

bool listsServer(std::string_view text) {
    const auto root = JSONValue::decode(text);
    if (!root || !root->objectValue()) return false;
    const auto servers = (*root)["mcpServers"];
    if (!servers || !servers->objectValue()) return false;
    return servers->objectValue()->contains(ClientConfigBlock::serverName);
}

std::optional<std::string> merged(const std::optional<std::string>& text, const std::string& helperPath) {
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
    servers[std::string(ClientConfigBlock::serverName)] = ClientConfigBlock::serverEntry(helperPath);
    root["mcpServers"] = JSONValue(std::move(servers));
    return JSONValue(std::move(root)).prettyString();
}

bool fileListsServer(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > maxFileBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    return listsServer(bytes.str());
}

void install(const fs::path& file, const std::string& helperPath) {
    const fs::path target = resolvedTarget(file);
    std::optional<std::string> text;
    std::optional<mode_t> mode;
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) fail(target.string() + " is not a regular file");
        if (static_cast<std::uintmax_t>(info.st_size) > maxFileBytes) fail(target.string() + " is too large");
        mode = info.st_mode & 07777;
        std::ifstream in(target, std::ios::binary);
        if (!in) fail("cannot read " + target.string(), errno);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (in.bad()) fail("cannot read " + target.string());
        text = bytes.str();
    } else if (errno != ENOENT) {
        fail("cannot read " + target.string(), errno);
    }
    const auto next = merged(text, helperPath);
    if (!next) fail(target.string() + " is not a configuration this app can rewrite");
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) fail("cannot create " + target.parent_path().string(), ec.value());
    writeAtomically(target, *next, mode);
}

}  // namespace mossgate::ClaudeDesktopConfigFile
