#include "vantrel/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "vantrel/cli_error.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

std::atomic<int> g_tempCounter{0};

fs::path FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

void CheckOutputPath(const std::string& finalPath, bool force) {
    std::error_code ec;
    const fs::path folder = FolderOf(finalPath);
    if (!fs::is_directory(folder, ec)) {
        throw InputError(Quoted(finalPath) + ": folder " + Quoted(folder.string()) +
                         " does not exist");
    }
    if (fs::is_directory(finalPath, ec)) {
        throw InputError(Quoted(finalPath) + ": is a folder, not a file name");
    }
    if (!force && fs::exists(fs::symlink_status(finalPath, ec))) {
        throw InputError(Quoted(finalPath) + ": already exists (use --force to overwrite)");
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return ca == cb;
}

PendingFile::PendingFile(std::string finalPath, bool force)
    : final_(std::move(finalPath)), force_(force) {
    const fs::path p(final_);
    const std::string name = ".vantrel-partial-" + std::to_string(::getpid()) + "-" +
                             std::to_string(g_tempCounter.fetch_add(1)) + "-" +
                             p.filename().string();
    temp_ = (FolderOf(final_) / name).string();
}

PendingFile::~PendingFile() {
    if (!committed_) ::unlink(temp_.c_str());
}

void PendingFile::Commit() {
    int rc;
    if (force_) {
        rc = ::rename(temp_.c_str(), final_.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, final_.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without the no-replace rename: check, then rename.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(final_, ec))) {
                errno = EEXIST;
            } else {
                rc = ::rename(temp_.c_str(), final_.c_str());
            }
        }
    }
    if (rc != 0) {
        const int error = errno;
        ::unlink(temp_.c_str());
        committed_ = true;
        if (error == EEXIST) {
            throw InputError(Quoted(final_) +
                             ": appeared while rendering; not overwritten (use --force)");
        }
        throw RenderError(Quoted(final_) +
                          ": cannot rename the finished file into place: " + std::strerror(error));
    }
    committed_ = true;
}

}  // namespace vantrel::cli
