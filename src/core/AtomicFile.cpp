/*
 * Provides file primitives: a non-blocking read that classifies what it opened and caps its size,
 * resolution of a chain of symbolic links so a replacement writes through them, an atomic replace
 * by a temporary sibling, fsync and rename, a check refusing anything but a regular file or
 * nothing, keeping a copy under a free numbered name, and a polled flock lock. Every failure that
 * is thrown is a std::system_error carrying the errno and a message naming the path.
 */
#include "core/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace mossgate::AtomicFile {

namespace fs = std::filesystem;

namespace {

std::system_error fileError(int code, const std::string& what) {
    return std::system_error(code, std::generic_category(), what);
}

// Loops over short writes, retrying on EINTR and throwing with the file's name on any other error.
void writeAll(int fd, std::string_view bytes, const std::string& name) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError(errno, "Could not write " + name);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

ReadResult read(const fs::path& path, std::size_t limit) {
    // O_NONBLOCK keeps open from waiting on a FIFO; the type is then checked on the opened
    // descriptor, so the checked file is the one read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Only ENOENT counts as absent; a permission error or any other open failure is unopenable.
    if (fd < 0) return {errno == ENOENT ? ReadResult::Status::absent : ReadResult::Status::unopenable, {}, 0};
    struct stat info {};
    const int statted = ::fstat(fd, &info);
    if (statted != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {statted != 0 ? ReadResult::Status::unopenable : ReadResult::Status::notRegular, {}, 0};
    }
    // Keeps the permission, setuid, setgid and sticky bits (07777), dropping the file type.
    ReadResult result{ReadResult::Status::read, {}, static_cast<mode_t>(info.st_mode & 07777)};
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return {ReadResult::Status::unopenable, {}, 0};
        }
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(n));
        // Stops once the total passes limit; reads come in whole chunks, so with limit 10000 two
        // reads of 8192 stop at 16384 bytes, and the caller tells an oversized file by size() >
        // limit.
        if (result.bytes.size() > limit) break;
    }
    ::close(fd);
    return result;
}

fs::path resolveLinks(const fs::path& path) {
    fs::path current = path;
    // Follows at most 40 links, then throws ELOOP; a relative link target is taken against the
    // link's own folder.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        // Stops at the first entry that is not a link or does not exist, so a dangling link yields
        // the missing file it points to.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) throw fileError(ec.value(), "Could not read the link " + current.string());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    throw fileError(ELOOP, "Could not follow the links of " + path.string());
}

void replace(const fs::path& target, std::string_view bytes, mode_t mode) {
    // Appended piece by piece: GCC 12 misreads "." + std::string&& as an overlapping copy (-Wrestrict).
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temporary = (target.parent_path() / name).string();
    // mkostemp fills in the six X's and creates the file exclusively; placing it in the target's
    // folder keeps the later rename within one file system.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) throw fileError(errno, "Could not create a temporary file beside " + target.string());
    try {
        // The mode is set on the descriptor before writing, so the umask plays no part in the
        // final bits.
        if (::fchmod(fd, mode) != 0) throw fileError(errno, "Could not set the mode of " + temporary);
        writeAll(fd, bytes, temporary);
        // Flushed before the rename, so the name never points at data still only in memory.
        if (::fsync(fd) != 0) throw fileError(errno, "Could not flush " + temporary);
        const int closed = ::close(fd);
        // fd is cleared before checking close's result, so the catch block never closes it a
        // second time.
        fd = -1;
        if (closed != 0) throw fileError(errno, "Could not close " + temporary);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        throw fileError(code, "Could not replace " + target.string());
    }
    // Make the rename itself durable; the new file is in place either way.
    if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void requireRegularOrAbsent(const fs::path& shown, const fs::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw fileError(errno, "Could not look at " + target.string());
    }
    if (S_ISREG(info.st_mode)) return;
    std::error_code ec;
    fs::path end = fs::canonical(target, ec);  // the link's end without its ".." steps
    if (ec) end = target;
    // The link's end is named only when target differs from shown, that is when a link was
    // followed to get here.
    const std::string what = target == shown
                                 ? shown.string() + " is not a regular file"
                                 : shown.string() + " links to " + end.string() + ", which is not a regular file";
    // A folder reports EISDIR; a FIFO, socket, device or a link still standing at target reports
    // ENOTSUP.
    throw fileError(S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP, what);
}

std::string keepAside(const fs::path& file, const std::string& base) {
    // Bounds the search in a folder crowded with old copies.
    constexpr int maxNames = 100000;
    // Once link fails with anything but EEXIST, every later name goes straight to the rename.
    bool linking = true;
    for (int n = 0; n < maxNames; ++n) {
        // Tries base, then base.1, base.2, …: with base and base.1 taken, the copy becomes base.2.
        const std::string name = n == 0 ? base : base + "." + std::to_string(n);
        const fs::path aside = file.parent_path() / name;
        // Both steps refuse a name that is taken, by anything, instead of replacing it.
        if (linking) {
            if (::link(file.c_str(), aside.c_str()) == 0) return name;
            if (errno == EEXIST) continue;
            linking = false;
        }
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return name;
        if (errno == EEXIST) continue;
        // EINVAL or ENOSYS means the no-replace rename is unsupported; any other error ends the
        // search.
        if (errno != EINVAL && errno != ENOSYS)
            throw fileError(errno, "Could not keep " + file.string() + " as " + name);
        // A file system without the no-replace rename: look first.
        struct stat info {};
        // A name that lstat finds taken, dangling links included, is skipped.
        if (::lstat(aside.c_str(), &info) == 0) continue;
        if (::rename(file.c_str(), aside.c_str()) == 0) return name;
        throw fileError(errno, "Could not keep " + file.string() + " as " + name);
    }
    throw fileError(EEXIST, "Could not find a free name to keep " + file.string() + " as " + base);
}

ExclusiveLock::ExclusiveLock(const fs::path& path, std::chrono::milliseconds patience) {
    // O_NOFOLLOW refuses a symbolic link at path and O_NONBLOCK keeps open from waiting on a FIFO;
    // the fstat check then rejects anything but a regular file.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd_ < 0) throw fileError(errno, "Could not open the lock file " + path.string());
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw fileError(ENOTSUP, "The lock file " + path.string() + " is not a regular file");
    }
    // Polled rather than blocking, so a holder that hangs cannot hang this caller for good.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    // Back-off doubles from 1 ms to a ceiling of 50 ms (1, 2, 4, 8, 16, 32, 50, 50, …) until
    // patience runs out; EINTR retries at once.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EINTR) continue;
        if (code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd_);
            // Running out of patience is reported as EBUSY; any other flock error keeps its own
            // code.
            if (code == EWOULDBLOCK)
                throw fileError(EBUSY, "Could not lock " + path.string() + ", which another save holds");
            throw fileError(code, "Could not lock " + path.string());
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

ExclusiveLock::~ExclusiveLock() {
    ::close(fd_);  // releases the lock
}

}  // namespace mossgate::AtomicFile
