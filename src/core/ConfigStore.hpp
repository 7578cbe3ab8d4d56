#pragma once
// Reads and writes config.json. Reading never fails: a missing or unreadable file gives the
// defaults silently; a file that does not decode (or is no regular file: it is never opened
// blocking) gives the complete defaults and one error log line. Writing is atomic (temporary
// file, fsync, rename), folders are created 0700 and the file is left 0600; a failed write
// leaves the old file intact and throws std::system_error, whose what() says why and names the
// path. A save keeps a file that does not decode beside it under a free name (config.json.invalid,
// then config.json.invalid.1, …) before replacing it; a config.json that is a symbolic link stays
// one: the file it points to is replaced, in that file's folder; a config.json that is, or leads
// to, anything but a regular file (a folder, a FIFO) is left alone and the save fails. Writers
// hold a lock on .config.json.lock in the folder from the look at the old file to the
// replacement, so two saves never interleave.

#include "core/AppConfig.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mossgate {

class ConfigStore {
  public:
    // The default directory: $XDG_CONFIG_HOME (when absolute, else ~/.config) plus
    // "com.brackwell.mossgate".
    ConfigStore();
    // `directory` is the configuration folder itself; the file is config.json inside it.
    explicit ConfigStore(std::filesystem::path directory);

    // The store with the default directory, built once per process.
    static const ConfigStore& shared();
    static std::filesystem::path defaultDirectory();
    // $XDG_CONFIG_HOME when absolute, else ~/.config: where desktop programs keep their settings.
    static std::filesystem::path configHome();

    const std::filesystem::path& directory() const { return directory_; }
    // The XDG_CONFIG_HOME that an AI client must give the helper for it to find this store's file:
    // the folder that opening the path reaches (links followed, so "link/.." leaves the link's
    // target), spelt as given while that spelling names the same folder. None when the helper finds
    // the file without it: the folder is the default one (~/.config, also what a relative
    // XDG_CONFIG_HOME comes to). None too for a folder that no such value names, one not called
    // "com.brackwell.mossgate". The name may be any bytes (ClientConfigBlock::canName).
    std::optional<std::filesystem::path> configHomeForClients() const;
    std::filesystem::path configURL() const { return directory_ / "config.json"; }

    AppConfig load() const;
    void save(const AppConfig& config) const;

    // The file format without I/O. `decode` gives none when the bytes are no valid
    // configuration; `encode` throws std::system_error when a text is not valid UTF-8.
    static std::optional<AppConfig> decode(std::string_view bytes);
    static std::string encode(const AppConfig& config);

  private:
    std::filesystem::path directory_;
};

}  // namespace mossgate
