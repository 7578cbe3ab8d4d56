#pragma once

// Reading and replacing small files that users and other programs keep: the configuration and
// Claude Desktop's client file. Reads never block (a FIFO would otherwise wait for a writer) and
// decide on the opened file itself; a replacement goes through a temporary file beside the target,
// so a reader sees the old or the new file, never a partial one.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace mossgate::AtomicFile {

struct ReadResult {
    enum class Status {
        absent,      // nothing there (a dangling link included)
        unopenable,  // cannot be opened or read
        notRegular,  // a FIFO, a socket, a device, a folder
        read,
    };
    Status status = Status::absent;
    std::string bytes;  // at most limit + 1 bytes: more than limit means the file is larger
    mode_t mode = 0;    // the permission bits, when read
};

ReadResult read(const std::filesystem::path& path, std::size_t limit);

// The file that a replacement writes: `path` itself, or the file its chain of symbolic links ends
// at (which need not exist yet), so that a link stays a link. Throws std::system_error.
std::filesystem::path resolveLinks(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `target` with the permission bits `mode`, flushes it
// and renames it over `target`. Throws std::system_error; the target is then untouched.
void replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

// Throws std::system_error naming `shown` (and `target`, when a link leads there) unless `target`
// is a regular file or nothing at all: a folder, FIFO, socket or device is never moved or replaced.
void requireRegularOrAbsent(const std::filesystem::path& shown, const std::filesystem::path& target);

// Keeps the regular file `file` in its folder under the first free name of `base`, `base`.1,
// `base`.2, … and returns that name. A hard link leaves `file` in place; where the file system
// refuses links, `file` is renamed. Nothing already there is replaced. Throws std::system_error.
std::string keepAside(const std::filesystem::path& file, const std::string& base);

// An exclusive advisory lock (flock) on the file `path`, created 0600 when missing, held until
// destruction. It excludes every other holder of the same file, other threads of this process
// included. Waits at most `patience` for another holder; throws std::system_error naming the file
// when it cannot be opened or the wait runs out.
class ExclusiveLock {
  public:
    explicit ExclusiveLock(const std::filesystem::path& path,
                           std::chrono::milliseconds patience = std::chrono::seconds(10));
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace mossgate::AtomicFile
