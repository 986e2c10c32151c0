/*
 * Opens and reads input files with a bound on their size, accepting regular files only. The kind
 * and size are checked on the open descriptor, not on the path, so they describe the very file
 * that is then read, even if the name is replaced meanwhile. Opening and whole-file reading report
 * failures as InputError, while reading just the first bytes gives an empty string instead.
 */
#include "vantrel/common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/memory_limit.h"

namespace vantrel::cli {

namespace {

// For a mode already known not to be a regular file; whatever is not a folder, FIFO or socket is
// called a device.
std::string KindOfNode(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// Reads up to `limit` bytes; false when a read fails.
bool ReadUpTo(int fd, std::string& text, std::int64_t limit) {
    char buffer[1 << 16];
    while (static_cast<std::int64_t>(text.size()) < limit) {
        // Never asks for more than is still allowed: with a limit of 100001 bytes, the first read
        // wants 65536 and the next at most 34465.
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(sizeof buffer, limit - static_cast<std::int64_t>(text.size())));
        const ssize_t n = ::read(fd, buffer, want);
        // A signal interrupted the read before any data came; it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// On success the caller owns the descriptor and must close it; on each throw after opening it is
// closed here.
int OpenInputFile(const std::string& path, const std::string& what, std::int64_t limit,
                  std::int64_t& size) {
    // O_NONBLOCK: opening a FIFO without a writer returns at once (and one
    // with a writer is refused below); it means nothing to a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) throw InputError(what + ": no such file");
        throw InputError(what + ": cannot be read: " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        ::close(fd);
        throw InputError(what + ": cannot be read: " + std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw InputError(what + ": is " + KindOfNode(info.st_mode) + ", not a regular file");
    }
    // A file of exactly the limit is accepted.
    if (info.st_size > limit) {
        ::close(fd);
        throw InputError(what + ": is " + BytesText(info.st_size) + ", more than the " +
                         BytesText(limit) + " such a file may hold");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = info.st_size;
    return fd;
}

std::string ReadInputFile(const std::string& path, const std::string& what, std::int64_t limit) {
    std::int64_t size = 0;
    const int fd = OpenInputFile(path, what, limit, size);
    std::string text;
    // The size is only a hint for the allocation; the text ends where reading does, so a file that
    // shrank gives a shorter text.
    text.reserve(static_cast<std::size_t>(size));
    // One byte past the limit tells a file that grew while it was read.
    const bool ok = ReadUpTo(fd, text, limit + 1);
    const int error = errno;
    ::close(fd);
    if (!ok) throw InputError(what + ": cannot be read: " + std::strerror(error));
    if (static_cast<std::int64_t>(text.size()) > limit) {
        throw InputError(what + ": grew past the " + BytesText(limit) +
                         " such a file may hold while it was read");
    }
    return text;
}

// A missing file, one that is not regular, an empty one and a failed read all give "", and bytes
// read before a failure are dropped.
std::string FirstBytesOf(const std::string& path, std::size_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return "";
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (!ReadUpTo(fd, text, static_cast<std::int64_t>(bytes))) text.clear();
    }
    ::close(fd);
    return text;
}

}  // namespace vantrel::cli
