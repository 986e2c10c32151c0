// Text output (the blob list, the parameter list, the About text) to
// standard output or to a file that appears only when complete, with every
// write checked.
//
// A stream over a file descriptor: a failed write (a full disk, /dev/full,
// a file-size limit) is kept and Finish reports it as a RenderError naming
// the destination, so a command never ends with exit 0 after writing half
// a document. Memory: one 64 KB buffer.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace vantrel::cli {

class PendingFile;

class TextOutput {
public:
    // Standard output.
    TextOutput();
    // A file that appears under its name only once Finish succeeds.
    TextOutput(std::unique_ptr<PendingFile> file);
    ~TextOutput();

    std::ostream& Stream() { return stream_; }

    // Writes what is buffered and, for a file, commits it. Throws
    // RenderError naming the destination when any write failed.
    void Finish();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(TextOutput& owner);
        bool Drain();  // false once a write has failed

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        TextOutput& owner_;
        std::vector<char> data_;
    };

    bool Write(const char* data, std::size_t size);

    std::unique_ptr<PendingFile> file_;  // null for standard output
    int error_ = 0;                      // errno of the first failed write
    std::string failure_;                // or its message, for a file
    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace vantrel::cli
