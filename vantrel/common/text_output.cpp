/*
 * Collects stream output in a buffer and passes it on in blocks to a pending file or to standard
 * output. The first failure is kept in the owner and stops all later writes, so callers can print
 * freely and learn the result once, from Finish.
 */
#include "vantrel/common/text_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"

namespace vantrel::cli {

TextOutput::Buffer::Buffer(TextOutput& owner) : owner_(owner), data_(std::size_t{1} << 16) {
    setp(data_.data(), data_.data() + data_.size());
}

bool TextOutput::Buffer::Drain() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = size == 0 || owner_.Write(pbase(), size);
    // Emptied after a failure too, so there is room again; the loss itself is recorded in the
    // owner.
    setp(data_.data(), data_.data() + data_.size());
    return ok;
}

TextOutput::Buffer::int_type TextOutput::Buffer::overflow(int_type c) {
    // Called when the buffer is full: c can be stored only once draining has made room. An eof
    // argument asks for the drain alone.
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int TextOutput::Buffer::sync() {
    return Drain() ? 0 : -1;
}

TextOutput::TextOutput() : buffer_(*this), stream_(&buffer_) {}

TextOutput::TextOutput(std::unique_ptr<PendingFile> file)
    : file_(std::move(file)), buffer_(*this), stream_(&buffer_) {}

TextOutput::~TextOutput() = default;

bool TextOutput::Write(const char* data, std::size_t size) {
    if (error_ != 0 || !failure_.empty()) return false;
    if (file_) {
        try {
            // Caught here because an ostream turns an exception from its buffer into badbit, which
            // would lose the message.
            file_->Append(data, size);
        } catch (const RenderError& e) {
            failure_ = e.what();
            return false;
        }
        return true;
    }
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in for it; going on would loop
            // without end.
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void TextOutput::Finish() {
    // The result can be ignored, as any failure is already in failure_ or error_.
    buffer_.Drain();
    if (!failure_.empty()) throw RenderError(failure_);
    if (error_ != 0) {
        throw RenderError(std::string("standard output: cannot write: ") + std::strerror(error_) +
                          " (the output is incomplete)");
    }
    // Reached only when every write succeeded, so an incomplete file is not given its final name.
    if (file_) file_->Commit();
}

}  // namespace vantrel::cli
