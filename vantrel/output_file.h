// Output files that appear only when complete.
//
// Every output is written under a temporary name in its own folder
// (".vantrel-partial-<pid>-<n>-<name>", which keeps the extension) and
// renamed to its final name only once it is complete. A PendingFile that is
// destroyed without Commit removes its temporary file, so a failed or
// interrupted render leaves nothing under the final name. Without force an
// existing final file is never replaced, even if it appeared while the
// render ran.
#pragma once

#include <string>

namespace vantrel::cli {

class PendingFile {
public:
    PendingFile(std::string finalPath, bool force);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& TempPath() const { return temp_; }    // write here
    const std::string& FinalPath() const { return final_; }  // appears on Commit

    // Renames the temporary file to its final name; throws RenderError when
    // that fails (and InputError when the final name appeared meanwhile
    // without force), removing the temporary file in both cases.
    void Commit();

private:
    std::string final_;
    std::string temp_;
    bool force_ = false;
    bool committed_ = false;
};

// Throws InputError when finalPath exists and force is off, or when its
// folder does not exist.
void CheckOutputPath(const std::string& finalPath, bool force);

// True when the two names refer to the same file (existing or not).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace vantrel::cli
