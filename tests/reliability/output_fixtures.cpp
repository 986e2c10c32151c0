/*
 * Builds the surroundings the output tests need, namely noise pictures, a disk that can be filled
 * and a second path to a folder, and reads back facts about files. Both mount classes record
 * whether mounting worked, so a test can ask and skip, and their destructors detach only what they
 * mounted. A disk has to be mounted before it is filled.
 */
#include "tests/reliability/output_fixtures.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {

namespace fs = std::filesystem;

void WriteNoisePng(const std::string& path, int width, int height, unsigned seed) {
    Picture p = MakePicture(width, height, 8);
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same pixels on
    // each run.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) p.Int(x, y, c) = random() & 0xFF;
        }
    }
    WritePicture(path, p, 3);
}

SmallDisk::SmallDisk(const std::string& folder, long long bytes) : folder_(folder) {
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ =
        ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH lets the unmount succeed even while something still holds a file open there.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

// Call this only when Mounted() is true; otherwise folder_ is an ordinary folder and the loop
// would fill the file system beneath it.
void SmallDisk::FillLeaving(long long freeBytes) const {
    const std::string filler = folder_ + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'x');
    for (;;) {
        // Free space is asked for again before each 4096-byte block, since the file system's own
        // bookkeeping uses space too.
        struct statvfs info {};
        if (::statvfs(folder_.c_str(), &info) != 0) break;
        const long long left = static_cast<long long>(info.f_bavail) * info.f_frsize;
        if (left <= freeBytes) break;
        if (::write(fd, block.data(), block.size()) <= 0) break;
    }
    ::close(fd);
}

BindMount::BindMount(const std::string& folder, const std::string& alias) : alias_(alias) {
    fs::create_directories(alias);
    mounted_ = ::mount(folder.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
    if (mounted_) ::umount2(alias_.c_str(), MNT_DETACH);
}

std::string Bytes(const std::string& path) {
    return ReadText(path);
}

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link reports itself and not its target.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : FolderEntries(folder)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (name.rfind(".vantrel-partial-", 0) == 0) found.push_back(name);
    }
    return found;
}

}  // namespace vantrel::test
