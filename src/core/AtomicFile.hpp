#pragma once

// Reading and replacing small files that users and other programs keep: the configuration and
// Claude Desktop's client file. Reads never block (a FIFO would otherwise wait for a writer) and
// decide on the opened file itself; a replacement goes through a temporary file beside the target,
// so a reader sees the old or the new file, never a partial one.

#include <sys/types.h>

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

}  // namespace mossgate::AtomicFile
