// Output files that appear only when complete.
//
// Every output is written under a temporary name in the folder of the file
// it becomes (".vantrel-partial-<pid>-<random>-<name>", which keeps the
// extension), created exclusively (never through a link, never over an
// existing name) with the final file's permissions, and renamed to its
// final name only once it is complete: every write was checked, the data is
// on disk (fsync) and its size is the size written. A PendingFile that is
// destroyed without Commit removes its temporary file, so a failed or
// interrupted render leaves nothing under the final name.
//
// Only regular files are ever replaced, and only with force: a device, a
// FIFO, a socket or a folder is refused; a symbolic link is refused unless
// it points to a regular file, which is then replaced in its own folder
// (the link stays). Without force an existing final file is never
// replaced, even if it appeared while the render ran.
//
// Each temporary is locked (flock) by the process writing it while it is
// open, and carries that process's number in its name, so a later run can
// tell the temporaries of processes that died (SIGKILL, a crash, a power
// cut) from those of live ones, and removes them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::cli {

class PendingFile {
public:
    // Creates the temporary file; throws InputError when the name may not
    // be written (see CheckOutputPath) and RenderError when the temporary
    // cannot be created. `noun` names the kind of file in messages
    // ("image", "video", "blob list").
    PendingFile(std::string finalPath, bool force, const std::string& noun = "file");
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& TempPath() const { return temp_; }    // for writers that open by name
    const std::string& FinalPath() const { return final_; }  // the name as given, for messages
    int Fd() const { return fd_; }                           // open for reading and writing

    // Writes through Fd at `offset`; every byte or a RenderError naming the
    // final file. Counts the file's size for the check in Commit.
    void WriteAt(const void* data, std::size_t size, std::int64_t offset);
    void Append(const void* data, std::size_t size);

    // Whether the file was written only through WriteAt / Append, so that
    // Commit can check its size; off for files a library writes by name.
    bool SizeKnown() const { return sizeKnown_; }
    void SetSizeUnknown() { sizeKnown_ = false; }

    // Flushes the data to disk, checks its size and closes the temporary
    // file, which stays under its temporary name until Commit: for writers
    // of many files, which close each before the next is opened. A closed
    // temporary is known to be live by its process (the number in its
    // name) rather than by its lock. Throws RenderError as Commit does.
    void Close();

    // Flushes the data to disk, checks its size and that the temporary name
    // is still this file (unless Close did so), and renames it to its final
    // name. Throws
    // RenderError when any of that fails (InputError when the final name
    // appeared meanwhile without force), removing the temporary file.
    void Commit();

    // One line: what a failure left of this output ("nothing was written"
    // or "the existing file is unchanged").
    std::string LeftBehind() const;

private:
    void Flush();  // fsync and the size check

    std::string final_;   // as given
    std::string target_;  // the file replaced: final_, or where its link points
    std::string temp_;
    std::string noun_;
    bool force_ = false;
    bool existed_ = false;
    bool committed_ = false;
    bool sizeKnown_ = true;
    int fd_ = -1;
    std::int64_t size_ = 0;  // bytes written through WriteAt / Append
    dev_t device_ = 0;       // identity of the temporary file
    ino_t inode_ = 0;
};

// Throws InputError when finalPath may not be written: it exists and force
// is off; it is not a regular file (a folder, a device, a FIFO, a socket, a
// symbolic link to anything else or to nothing); or its folder does not
// exist.
void CheckOutputPath(const std::string& finalPath, bool force);

// A file's identity: device and inode, following links; none when the
// name does not exist.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator<(const FileIdentity& o) const {
        return device != o.device ? device < o.device : inode < o.inode;
    }
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True when the two names refer to the same file: the same device and
// inode when both exist, the same absolute name otherwise.
bool SameFile(const std::string& a, const std::string& b);

// The files a run reads and writes, so that no output of a command is
// another name of a file it reads (the clip, the Clean Plate, a preset, a
// track file, an export's input) or of another of its outputs (the render
// and its --data file). Files are compared by device and inode when both
// exist, else by their absolute names with every link in the folders
// resolved. The check holds with or without --force and comes before
// anything is written: CheckOutputPath and PendingFile make it for every
// output, ClaimOutputFile between the outputs of one command.
//
// `role` says what the file is to this command ("the Clean Plate
// (--plate)"); messages name it.
void NoteInputFile(const std::string& path, const std::string& role);

// Throws InputError naming `path` when it is a file this run reads, or a
// file already claimed for another role.
void ClaimOutputFile(const std::string& path, const std::string& role);

// Throws InputError naming `path` when it is a file this run reads.
void CheckNotReadFile(const std::string& path);

// Removes the temporaries in `folder` left by processes that died: their
// lock is free and the process named in them is no longer running.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);

// Removes every temporary file this process has open and keeps any more
// from being created or committed; for a program about to end on a signal.
// Returns the number of files committed so far. Thread-safe; the caller
// should end the process soon after.
std::int64_t CloseAllTemporaries();

// Files committed so far in this process.
std::int64_t CommittedFiles();

}  // namespace vantrel::cli
