/*
 * Writes output files so that a final name receives either a finished file or nothing. A
 * PendingFile checks its path, creates a locked temporary in the target's folder, takes the
 * writes, and on Commit renames the temporary into place; destroyed without a commit, it removes
 * it. A process-wide registry lists the open temporaries, and its mutex orders creation, commit
 * and the clean-up on interruption. A second shared table holds the run's inputs and claimed
 * outputs, so inputs must be noted before the outputs are checked for the check to catch them.
 */
#include "vantrel/common/output_file.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// TempName writes this prefix, and ProcessRunning and RemoveStaleTemporaries recognise files by
// it, so changing it leaves temporaries made under the old prefix uncollected.
constexpr const char* kTempPrefix = ".vantrel-partial-";

// Every temporary this process has open, so that a signal can remove them
// all; closed once the program is ending, after which none is created or
// committed.
struct Registry {
    std::mutex mutex;
    // An entry means that the temporary is still to be removed by its object or by
    // CloseAllTemporaries; Commit takes the entry out.
    std::map<const PendingFile*, std::string> open;
    bool closed = false;
    std::int64_t committed = 0;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry();  // outlives every static destructor
    return *registry;
}

fs::path FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A plain name such as out.png has an empty parent, which stands for the working directory.
    return parent.empty() ? fs::path(".") : parent;
}

std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string RandomPart() {
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy source: the exclusive creation below still refuses any
        // existing name, so a guessable name can only fail, never redirect.
        const auto t = static_cast<unsigned long long>(::clock());
        std::memcpy(bytes, &t, sizeof bytes);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Each byte becomes two digits, high half first (0xa7 gives "a7"), so the part is 16
    // characters long.
    for (unsigned char b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// The temporary's file name: the prefix, the process, a random part and
// the final name (which keeps its extension), within the 255-byte limit.
std::string TempName(const std::string& finalName) {
    std::string name = kTempPrefix + std::to_string(::getpid()) + "-" + RandomPart() + "-";
    // With a four-digit process number the leading part is 17 + 4 + 1 + 16 + 1 = 39 bytes, so
    // final names of up to 211 bytes are kept whole. A longer one shrinks to "x" plus its
    // extension, and an extension of 40 bytes or more is dropped too.
    if (name.size() + finalName.size() <= 250) return name + finalName;
    const std::string extension = fs::path(finalName).extension().string();
    return name + (extension.size() < 40 ? "x" + extension : std::string("x"));
}

// A file of this run: its identity when it exists, its resolved name.
struct RunFile {
    std::optional<FileIdentity> identity;
    fs::path resolved;
    std::string name;  // as given, for messages
    std::string role;
};

RunFile RunFileOf(const std::string& path, const std::string& role) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    // If the name cannot be resolved on disk, the absolute path with its dots removed as text is
    // used, so there is still a name to compare.
    return RunFile{IdentityOf(path), ec ? absolute.lexically_normal() : resolved, path, role};
}

bool Same(const RunFile& a, const RunFile& b) {
    // Identity catches one file under two names, such as a hard link; the resolved name catches
    // outputs that do not exist yet and so have no identity.
    if (a.identity && b.identity && *a.identity == *b.identity) return true;
    return a.resolved == b.resolved;
}

// Inputs by identity and by resolved name, for clips of many frames.
struct RunFiles {
    std::mutex mutex;
    std::vector<RunFile> inputs;
    std::map<FileIdentity, std::size_t> byIdentity;
    std::map<std::string, std::size_t> byName;
    std::vector<RunFile> outputs;
};

RunFiles& TheRunFiles() {
    static RunFiles* files = new RunFiles();  // outlives every static destructor
    return *files;
}

[[noreturn]] void RefuseOverwrite(const RunFile& output, const RunFile& other, bool input) {
    if (input) {
        throw InputError(Quoted(output.name) + ": the output would overwrite the input " +
                         Quoted(other.name) + ", " + other.role +
                         "; a file the command reads is never replaced, even with --force");
    }
    throw InputError(Quoted(output.name) + ": is also " + other.role +
                     (output.name == other.name ? "" : " " + Quoted(other.name)) +
                     "; give each output a name of its own");
}

// The caller must hold files.mutex, since both indexes and the list they point into are read here.
void CheckAgainstInputs(const RunFile& output, const RunFiles& files) {
    if (output.identity) {
        const auto found = files.byIdentity.find(*output.identity);
        if (found != files.byIdentity.end()) RefuseOverwrite(output, files.inputs[found->second], true);
    }
    const auto found = files.byName.find(output.resolved.string());
    if (found != files.byName.end()) RefuseOverwrite(output, files.inputs[found->second], true);
}

// True when the process whose number a temporary's name holds is running
// (or may be: a name that holds no number counts as running).
bool ProcessRunning(const std::string& name) {
    // The caller must have checked the prefix, as its length is skipped blindly. In
    // .vantrel-partial-4321-..., strtol stops at the dash and yields 4321.
    const char* digits = name.c_str() + std::strlen(kTempPrefix);
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || pid <= 0 || pid > INT_MAX) return true;
    // Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but
    // belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void NoteInputFile(const std::string& path, const std::string& role) {
    if (path.empty()) return;
    RunFiles& files = TheRunFiles();
    RunFile file = RunFileOf(path, role);
    std::lock_guard<std::mutex> lock(files.mutex);
    const std::size_t index = files.inputs.size();
    // The indexes store positions in inputs, so entries there must never be removed or reordered.
    // emplace keeps an existing key: a file noted twice is reported under its first role.
    if (file.identity) files.byIdentity.emplace(*file.identity, index);
    files.byName.emplace(file.resolved.string(), index);
    files.inputs.push_back(std::move(file));
}

void ClaimOutputFile(const std::string& path, const std::string& role) {
    RunFiles& files = TheRunFiles();
    const RunFile file = RunFileOf(path, role);
    std::lock_guard<std::mutex> lock(files.mutex);
    CheckAgainstInputs(file, files);
    for (const RunFile& out : files.outputs) {
        if (Same(out, file)) {
            // Claiming the same file again for the same role is accepted without a second entry;
            // another role for it is an error.
            if (out.role == role) return;
            RefuseOverwrite(file, out, false);
        }
    }
    files.outputs.push_back(file);
}

void CheckNotReadFile(const std::string& path) {
    RunFiles& files = TheRunFiles();
    std::lock_guard<std::mutex> lock(files.mutex);
    // With no inputs noted there is nothing to compare, which saves resolving the path.
    if (files.inputs.empty()) return;
    CheckAgainstInputs(RunFileOf(path, ""), files);
}

// The order of the tests matters: the input check comes first and the force test last, so force
// lifts nothing but the refusal of an existing regular file. Folders, devices and broken links are
// refused either way.
void CheckOutputPath(const std::string& finalPath, bool force) {
    CheckNotReadFile(finalPath);
    std::error_code ec;
    const fs::path folder = FolderOf(finalPath);
    if (!fs::is_directory(folder, ec)) {
        throw InputError(Quoted(finalPath) + ": folder " + Quoted(folder.string()) +
                         " does not exist");
    }
    struct stat link {};
    // lstat looks at the link itself, so a link to nothing is not taken for a free name; it gets
    // past this test and fails in the stat below.
    if (::lstat(finalPath.c_str(), &link) != 0) {
        if (errno == ENOENT) return;
        throw InputError(Quoted(finalPath) + ": cannot be checked: " + std::strerror(errno));
    }
    struct stat info = link;
    if (S_ISLNK(link.st_mode)) {
        if (::stat(finalPath.c_str(), &info) != 0) {
            throw InputError(Quoted(finalPath) +
                             ": is a symbolic link to no existing file; it is not replaced");
        }
        if (S_ISDIR(info.st_mode)) {
            throw InputError(Quoted(finalPath) + ": is a link to a folder, not a file name");
        }
        if (!S_ISREG(info.st_mode)) {
            throw InputError(Quoted(finalPath) + ": is a symbolic link to " + KindOf(info.st_mode) +
                             ", not to a regular file; it is never replaced");
        }
    } else if (S_ISDIR(info.st_mode)) {
        throw InputError(Quoted(finalPath) + ": is a folder, not a file name");
    } else if (!S_ISREG(info.st_mode)) {
        throw InputError(Quoted(finalPath) + ": is " + KindOf(info.st_mode) +
                         ", not a regular file; it is never replaced");
    }
    if (!force) {
        throw InputError(Quoted(finalPath) + ": already exists (use --force to overwrite)");
    }
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link and the file it names have the same identity.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> ia = IdentityOf(a), ib = IdentityOf(b);
    // When both files exist, the identity alone decides; names are compared only if at least one
    // is missing.
    if (ia && ib) return *ia == *ib;
    std::error_code ec;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return ca == cb;
}

PendingFile::PendingFile(std::string finalPath, bool force, const std::string& noun)
    : final_(std::move(finalPath)), noun_(noun), force_(force) {
    CheckOutputPath(final_, force_);  // and that it is no file this run reads
    target_ = final_;
    struct stat existing {};
    if (::stat(final_.c_str(), &existing) == 0) {
        existed_ = true;
        // A link is followed to the file it names, which is replaced in its own folder.
        char resolved[PATH_MAX];
        // The target becomes the file behind the link, so the link itself survives the commit. The
        // temporary then goes into that file's folder, because a rename cannot cross file systems.
        if (::realpath(final_.c_str(), resolved)) target_ = resolved;
    }
    const std::string folder = FolderOf(target_).string();
    Registry& registry = TheRegistry();
    // Held until the temporary is registered: CloseAllTemporaries cannot run between the creation
    // and the entry and so miss the file.
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.closed) throw RenderError("interrupted");
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temp_ = (fs::path(folder) / TempName(fs::path(final_).filename().string())).string();
        fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // A name already taken is worth another try with a new random part, up to 16 in all; other
        // errors, such as a missing permission, would only repeat.
        if (fd_ < 0 && errno != EEXIST) break;
        if (fd_ < 0) continue;
        // Between the creation and the lock another render's clean-up (of
        // the same folder) may take the unlocked file for a dead render's
        // and remove it: only a file that is locked and still in place is
        // ours; otherwise a new one is made.
        struct stat opened {}, named{};
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd_, &opened) != 0 ||
            ::lstat(temp_.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            ::close(fd_);
            // Resetting the descriptor keeps the loop going, and setting errno gives the message
            // below a cause if this was the last attempt.
            fd_ = -1;
            errno = EEXIST;
        }
    }
    if (fd_ < 0) {
        throw RenderError(Quoted(final_) + ": cannot write " + noun_ +
                          ": cannot create a file in " + Quoted(folder) + ": " +
                          std::strerror(errno));
    }
    if (existed_) {
        // The replacement keeps the replaced file's permissions (and owner,
        // where this process may give it).
        ::fchmod(fd_, existing.st_mode & 07777);
        if (::geteuid() == 0) (void)::fchown(fd_, existing.st_uid, existing.st_gid);
    }
    struct stat own {};
    ::fstat(fd_, &own);
    // Remembered so that Commit and the destructor can tell this temporary from another file that
    // has since taken its name, even after the descriptor is closed.
    device_ = own.st_dev;
    inode_ = own.st_ino;
    registry.open[this] = temp_;
}

PendingFile::~PendingFile() {
    Registry& registry = TheRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        // erase returns 0 once Commit has removed the entry, and then nothing is unlinked.
        if (registry.open.erase(this) && !committed_) {
            struct stat now {};
            if (::lstat(temp_.c_str(), &now) == 0 && now.st_dev == device_ &&
                now.st_ino == inode_) {
                ::unlink(temp_.c_str());
            }
        }
    }
    if (fd_ >= 0) ::close(fd_);
}

std::string PendingFile::LeftBehind() const {
    return existed_ ? "the existing file is unchanged" : "nothing was written";
}

void PendingFile::WriteAt(const void* data, std::size_t size, std::int64_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // pwrite may take part of the data: if 60 of 100 bytes at offset 4096 are written, the
        // next round writes 40 at 4156.
        const ssize_t n = ::pwrite(fd_, bytes + done, size - done,
                                   static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk instead of looping
            // forever.
            const int error = n < 0 ? errno : ENOSPC;
            throw RenderError(Quoted(final_) + ": cannot write " + noun_ + ": " +
                              std::strerror(error) + "; " + LeftBehind());
        }
        done += static_cast<std::size_t>(n);
    }
    // size_ is the furthest end written, not a sum: 10 bytes at offset 100 make it 110, and a
    // later write at 0 leaves it there. Append continues from this end.
    size_ = std::max<std::int64_t>(size_, offset + static_cast<std::int64_t>(size));
}

void PendingFile::Append(const void* data, std::size_t size) {
    WriteAt(data, size, size_);
}

void PendingFile::Flush() {
    const std::string failed = Quoted(final_) + ": cannot write " + noun_ + ": ";
    // EINVAL and EROFS say that this kind of file cannot be synced, not that data was lost, so
    // they are let through.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        throw RenderError(failed + std::strerror(errno) + "; " + LeftBehind());
    }
    struct stat written {};
    if (::fstat(fd_, &written) != 0) {
        throw RenderError(failed + std::strerror(errno) + "; " + LeftBehind());
    }
    // Compares what the file system holds with what WriteAt counted, to catch a file cut short
    // before it is put in place.
    if (sizeKnown_ && written.st_size != size_) {
        throw RenderError(failed + "the file holds " + std::to_string(written.st_size) +
                          " of the " + std::to_string(size_) + " bytes written; " + LeftBehind());
    }
}

// Releases the descriptor, and the lock with it, but leaves the temporary registered, so Commit
// can still follow. A second call does nothing. If Flush throws, the descriptor stays open for the
// destructor to close.
void PendingFile::Close() {
    if (fd_ < 0) return;
    Flush();
    ::close(fd_);
    fd_ = -1;
}

void PendingFile::Commit() {
    const std::string failed = Quoted(final_) + ": cannot write " + noun_ + ": ";
    // After Close the data has already been flushed and checked.
    if (fd_ >= 0) Flush();
    struct stat named {};
    if (::lstat(temp_.c_str(), &named) != 0 || named.st_dev != device_ || named.st_ino != inode_) {
        throw RenderError(failed + "its temporary file was removed or replaced by another " +
                          "program while it was written; " + LeftBehind());
    }

    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Tested under the lock: a commit either completes and is counted before an interruption
    // closes the registry, or does not happen at all.
    if (registry.closed) throw RenderError("interrupted");
    int rc;
    if (force_) {
        // What is replaced must still be a regular file (or nothing).
        struct stat now {};
        if (::lstat(target_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
            throw InputError(Quoted(final_) + ": became " + KindOf(now.st_mode) +
                             " while rendering; not replaced");
        }
        rc = ::rename(temp_.c_str(), target_.c_str());
    } else {
        // The name was free when the constructor checked it, but a file may have appeared since;
        // this rename fails with EEXIST then instead of replacing it.
        rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without the no-replace rename: a hard link fails
            // on an existing name; the temporary name is removed after.
            rc = ::link(temp_.c_str(), target_.c_str());
            if (rc == 0) ::unlink(temp_.c_str());
        }
    }
    if (rc != 0) {
        // Saved at once, because building the message could change errno.
        const int error = errno;
        if (error == EEXIST) {
            throw InputError(Quoted(final_) +
                             ": appeared while rendering; not overwritten (use --force)");
        }
        throw RenderError(Quoted(final_) + ": cannot put the finished file in place: " +
                          std::strerror(error) + "; " + LeftBehind());
    }
    // From here on the temporary's name is gone, and without this the destructor would treat the
    // file as unfinished.
    committed_ = true;
    registry.open.erase(this);
    ++registry.committed;
}

// Clears temporaries left by processes that have ended and returns how many were removed. It is
// best effort: a folder or file that cannot be opened is passed over without an error.
int RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kTempPrefix, 0) != 0) continue;
        const std::string path = (fs::path(folder.empty() ? "." : folder) / name).string();
        // O_NONBLOCK keeps a FIFO of this name from blocking the open, and O_NOFOLLOW refuses a
        // link.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {
        }, named{};
        // A free lock and no process of its number: the process that wrote
        // it has ended (a closed temporary of a live process has no lock).
        if (!ProcessRunning(name) && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == info.st_dev && named.st_ino == info.st_ino &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// For use just before the process ends. Since the mutex is never released, a later constructor,
// Commit, destructor or CommittedFiles call waits for good, so the caller must exit without
// running any of them.
std::int64_t CloseAllTemporaries() {
    Registry& registry = TheRegistry();
    registry.mutex.lock();  // held until the process ends: nothing is created or renamed after
    registry.closed = true;
    for (const auto& [file, path] : registry.open) ::unlink(path.c_str());
    registry.open.clear();
    return registry.committed;
}

std::int64_t CommittedFiles() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.committed;
}

}  // namespace vantrel::cli
