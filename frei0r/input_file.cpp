/*
 * Opens a path first and judges it by its descriptor afterwards, so the file checked is the file
 * read; the whole-file reader counts bytes again, as the size seen at opening can go stale.
 */
#include "frei0r/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::frei0r {

std::FILE* OpenRegularFile(const std::string& path, std::int64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    // fdopen owns the descriptor only on success; from then on the caller's fclose releases both.
    if (file == nullptr) ::close(fd);
    return file;
}

bool ReadRegularFile(const std::string& path, std::int64_t limit, std::string& text) {
    text.clear();
    std::FILE* file = OpenRegularFile(path, limit);
    if (file == nullptr) return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        text.append(buffer, n);
        // Tested after appending, so text overshoots limit by at most one 65536-byte buffer;
        // exactly limit bytes still pass.
        if (static_cast<std::int64_t>(text.size()) > limit) {
            ok = false;
            break;
        }
        // A short count means end of file or an error, which only ferror tells apart; a 65536-byte
        // file ends on a second read of 0.
        if (n < sizeof buffer) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!ok) text.clear();
    return ok;
}

}  // namespace vantrel::frei0r
