// Fixtures of the output-safety tests: pictures whose files are large for
// their size (noise does not compress), a small file system that fills up,
// a second mount of a folder, and file facts (bytes, kind, permissions).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::test {

// An 8-bit RGB PNG of seeded noise: its PNG, TIFF, EXR and video encodings
// are all about as large as its pixels.
void WriteNoisePng(const std::string& path, int width, int height, unsigned seed);

// A tmpfs of `bytes` mounted on a fresh folder (needs root and mount
// rights); Mounted() is false where it cannot be made. Unmounted when
// destroyed.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, long long bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Folder() const { return folder_; }
    // Fills the disk with a filler file until at most `freeBytes` are left.
    void FillLeaving(long long freeBytes) const;

private:
    std::string folder_;
    bool mounted_ = false;
};

// A second name of `folder` through a bind mount at `alias` (needs root
// and mount rights); Mounted() is false where it cannot be made.
class BindMount {
public:
    BindMount(const std::string& folder, const std::string& alias);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string alias_;
    bool mounted_ = false;
};

// The file's bytes, "" when it cannot be read.
std::string Bytes(const std::string& path);
// lstat's file type and permission bits; 0 when the name does not exist.
mode_t ModeOf(const std::string& path);
// Entries of the folder that are temporary render files.
std::vector<std::string> Temporaries(const std::string& folder);

}  // namespace vantrel::test
