#include "core/ConfigStore.hpp"

#include "core/AppLogger.hpp"
#include "core/AtomicFile.hpp"
#include "core/ISO8601.hpp"
#include "core/JSONText.hpp"
#include "core/Text.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

namespace mossgate {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kFolderName = "com.brackwell.mossgate";
constexpr std::string_view kLockName = ".config.json.lock";
// Far above any real configuration; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr int kMaxNesting = 32;

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

fs::path withoutTrailingSeparator(fs::path path) {
    if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    return path;
}

// The folder that opening `path` reaches: links followed as the kernel follows them, so "link/.."
// leaves the link's target, not the link. Spelt as given (tidied) while that names the same folder,
// so a link the user chose stays in the name.
fs::path reachedFolder(const fs::path& path) {
    const fs::path tidy = withoutTrailingSeparator(path.lexically_normal());
    std::error_code ec;
    const fs::path real = withoutTrailingSeparator(fs::weakly_canonical(path, ec));
    // Nothing to resolve it by (a folder on the way that cannot be searched): the path as given
    // reaches, for the helper, what it reaches for the store.
    if (ec) return path;
    if (tidy == real || fs::equivalent(tidy, real, ec)) return tidy;
    return real;
}

std::system_error fileError(int code, const std::string& what) {
    return std::system_error(code, std::generic_category(), what);
}

// --- decoding ---

// Refuses deeper nesting than a configuration can have before the JSON reader sees it.
bool nestingWithin(std::string_view bytes, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

struct DecodeError {};

// Absent or null keeps the default; any other type fails the whole decoding.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

void readString(const json& object, const char* key, std::string& out) {
    if (const json* value = member(object, key)) {
        if (!value->is_string()) throw DecodeError{};
        out = value->get<std::string>();
    }
}

void readBool(const json& object, const char* key, bool& out) {
    if (const json* value = member(object, key)) {
        if (!value->is_boolean()) throw DecodeError{};
        out = value->get<bool>();
    }
}

// A whole number within the 64-bit range, written as an integer or as 50.0.
void readInt(const json& object, const char* key, std::int64_t& out) {
    const json* value = member(object, key);
    if (!value) return;
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        out = value->get<std::int64_t>();
    } else if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw DecodeError{};
        out = static_cast<std::int64_t>(u);
    } else if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            throw DecodeError{};
        out = static_cast<std::int64_t>(d);
    } else {
        throw DecodeError{};
    }
}

SafetySettings decodeSafety(const json& object) {
    if (!object.is_object()) throw DecodeError{};
    SafetySettings s;
    readBool(object, "readOnly", s.readOnly);
    readInt(object, "maxFetch", s.maxFetch);
    readBool(object, "allowTrash", s.allowTrash);
    readBool(object, "allowMove", s.allowMove);
    readBool(object, "allowMarkRead", s.allowMarkRead);
    readInt(object, "maxBodyChars", s.maxBodyChars);
    readInt(object, "maxMessagesPerCall", s.maxMessagesPerCall);
    readBool(object, "blockAuthCodeBodies", s.blockAuthCodeBodies);
    readBool(object, "allowCopyMoveFallback", s.allowCopyMoveFallback);
    return s;
}

// --- encoding ---

// The file is only ever written as valid UTF-8; a text that is not fails the save.
void appendText(std::string& out, std::string_view s) {
    if (!text::isValidUTF8(s)) throw fileError(EILSEQ, "The configuration holds a text that is not valid UTF-8");
    appendJSONString(out, s);
}

// Members are written in the order given, which callers keep sorted by key.
class PrettyObject {
  public:
    PrettyObject(std::string& out, int depth) : out_(out), depth_(depth) { out_ += "{\n"; }

    void key(std::string_view name) {
        if (!first_) out_ += ",\n";
        first_ = false;
        out_.append(std::size_t(depth_ + 1) * 2, ' ');
        appendText(out_, name);
        out_ += " : ";
    }
    void member(std::string_view name, std::string_view value) {
        key(name);
        appendText(out_, value);
    }
    void member(std::string_view name, bool value) {
        key(name);
        out_ += value ? "true" : "false";
    }
    void member(std::string_view name, std::int64_t value) {
        key(name);
        appendJSONInteger(out_, value);
    }
    void close() {
        out_ += '\n';
        out_.append(std::size_t(depth_) * 2, ' ');
        out_ += '}';
    }

  private:
    std::string& out_;
    int depth_;
    bool first_ = true;
};

// --- file system ---

// Creates each missing folder of `directory` 0700, one level at a time; existing folders
// keep their mode.
void createDirectories(const fs::path& directory) {
    fs::path current;
    for (const fs::path& part : directory) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            ::chmod(current.c_str(), 0700);  // the umask may have taken bits away
            continue;
        }
        const int code = errno;
        struct stat info {};
        if (code == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        throw fileError(code == EEXIST ? ENOTDIR : code, "Could not create the folder " + current.string());
    }
}

// Before a save replaces a file that is there but is no configuration (a hand edit gone wrong),
// the file is kept beside it under a free name (<name>.invalid, then .invalid.1, …), so the
// user's settings are never lost unseen, not even those of an earlier slip. Throws when it cannot
// be kept; then nothing is written.
void keepUndecodable(const fs::path& target, std::size_t limit) {
    const AtomicFile::ReadResult existing = AtomicFile::read(target, limit);
    if (existing.status == AtomicFile::ReadResult::Status::absent) return;
    if (existing.status == AtomicFile::ReadResult::Status::read && existing.bytes.size() <= limit &&
        ConfigStore::decode(existing.bytes))
        return;
    const std::string name = AtomicFile::keepAside(target, target.filename().string() + ".invalid");
    AppLogger::notice(AppLogger::Category::app, "Config file unreadable; kept as " + name + " before saving");
}

}  // namespace

ConfigStore::ConfigStore() : directory_(defaultDirectory()) {}

ConfigStore::ConfigStore(fs::path directory) : directory_(std::move(directory)) {}

const ConfigStore& ConfigStore::shared() {
    static const ConfigStore store;
    return store;
}

fs::path ConfigStore::configHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    return xdg && xdg[0] == '/' ? fs::path(xdg) : homeDirectory() / ".config";
}

fs::path ConfigStore::defaultDirectory() {
    return configHome() / kFolderName;
}

std::optional<fs::path> ConfigStore::configHomeForClients() const {
    if (directory_.filename() != kFolderName) return std::nullopt;
    const fs::path home = directory_.parent_path();
    // The helper takes no relative XDG_CONFIG_HOME.
    if (!home.is_absolute()) return std::nullopt;
    const fs::path named = reachedFolder(home);
    const fs::path standard = homeDirectory() / ".config";
    if (named == reachedFolder(standard)) return std::nullopt;
    // The same folder by another name (a link to ~/.config) needs no telling either.
    std::error_code ec;
    if (fs::equivalent(named, standard, ec)) return std::nullopt;
    return named;
}

std::optional<AppConfig> ConfigStore::decode(std::string_view bytes) {
    if (!nestingWithin(bytes, kMaxNesting)) return std::nullopt;
    const json root = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    try {
        AppConfig config;
        readString(root, "email", config.email);
        readString(root, "imapHost", config.imapHost);
        readInt(root, "imapPort", config.imapPort);
        if (const json* safety = member(root, "safety")) config.safety = decodeSafety(*safety);
        readInt(root, "httpPort", config.httpPort);
        if (const json* date = member(root, "lastConnectionTestDate")) {
            if (!date->is_string()) throw DecodeError{};
            config.lastConnectionTestDate = parseISO8601(date->get_ref<const std::string&>());
            if (!config.lastConnectionTestDate) throw DecodeError{};
        }
        if (const json* success = member(root, "lastConnectionTestSuccess")) {
            if (!success->is_boolean()) throw DecodeError{};
            config.lastConnectionTestSuccess = success->get<bool>();
        }
        if (const json* language = member(root, "language")) {
            if (!language->is_string()) throw DecodeError{};
            config.language = appLanguageFromRawValue(language->get_ref<const std::string&>());
            if (!config.language) throw DecodeError{};
        }
        return config;
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string ConfigStore::encode(const AppConfig& config) {
    std::string out;
    PrettyObject root(out, 0);
    root.member("email", std::string_view(config.email));
    root.member("httpPort", config.httpPort);
    root.member("imapHost", std::string_view(config.imapHost));
    root.member("imapPort", config.imapPort);
    if (config.language) root.member("language", rawValue(*config.language));
    if (config.lastConnectionTestDate)
        root.member("lastConnectionTestDate", std::string_view(formatISO8601(*config.lastConnectionTestDate)));
    if (config.lastConnectionTestSuccess) root.member("lastConnectionTestSuccess", *config.lastConnectionTestSuccess);
    root.key("safety");
    PrettyObject safety(out, 1);
    const SafetySettings& s = config.safety;
    safety.member("allowCopyMoveFallback", s.allowCopyMoveFallback);
    safety.member("allowMarkRead", s.allowMarkRead);
    safety.member("allowMove", s.allowMove);
    safety.member("allowTrash", s.allowTrash);
    safety.member("blockAuthCodeBodies", s.blockAuthCodeBodies);
    safety.member("maxBodyChars", s.maxBodyChars);
    safety.member("maxFetch", s.maxFetch);
    safety.member("maxMessagesPerCall", s.maxMessagesPerCall);
    safety.member("readOnly", s.readOnly);
    safety.close();
    root.close();
    out += '\n';
    return out;
}

AppConfig ConfigStore::load() const {
    using Status = AtomicFile::ReadResult::Status;
    const AtomicFile::ReadResult file = AtomicFile::read(configURL(), kMaxFileBytes);
    if (file.status == Status::absent || file.status == Status::unopenable) return AppConfig::empty();
    std::optional<AppConfig> config;
    if (file.status == Status::read && file.bytes.size() <= kMaxFileBytes) config = decode(file.bytes);
    if (!config) {
        AppLogger::error(AppLogger::Category::app, "Config file unreadable; using defaults");
        return AppConfig::empty();
    }
    return *config;
}

void ConfigStore::save(const AppConfig& config) const {
    createDirectories(directory_);
    const std::string bytes = encode(config);
    // Every writer, the app and the helper alike, holds this from the look at the old file to the
    // replacement: two first saves over a broken file would otherwise each keep a copy, and the
    // later copy could be the earlier save's fresh file instead of the user's.
    const AtomicFile::ExclusiveLock lock(directory_ / kLockName);
    const fs::path target = AtomicFile::resolveLinks(configURL());
    AtomicFile::requireRegularOrAbsent(configURL(), target);
    keepUndecodable(target, kMaxFileBytes);
    AtomicFile::replace(target, bytes, 0600);
}

}  // namespace mossgate
