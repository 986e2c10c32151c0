#include "vantrel/media/image_io.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"
#include "vantrel/media/input_limits.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/png_check.h"

namespace vantrel::cli {

namespace {

// OpenImageIO's last error as one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? "unknown error" : text;
}

Depth DepthOf(OIIO::TypeDesc type) {
    switch (type.basetype) {
        case OIIO::TypeDesc::UINT8:
        case OIIO::TypeDesc::INT8:
            return Depth::k8;
        case OIIO::TypeDesc::HALF:
        case OIIO::TypeDesc::FLOAT:
        case OIIO::TypeDesc::DOUBLE:
            return Depth::k32;
        default:
            return Depth::k16;
    }
}

// The most a format's compression can shrink picture data, where it is
// bounded: deflate (PNG, TIFF zip) at most 1032 to 1, LZW about 2600 to 1,
// PackBits 64 to 1, baseline and progressive JPEG about 1000 to 1 (at
// least one bit per 8x8 block). A file far smaller than its declared
// picture can hold is missing its data; decoders would fill the rest with
// grey or black and report success. 0: no bound is known.
double MostCompression(const OIIO::ImageSpec& spec, const std::string& format) {
    const std::string compression = spec.get_string_attribute("compression");
    if (format == "png") return 1100.0;
    if (format == "jpeg") return 5000.0;
    if (format == "tiff") {
        if (compression.empty() || compression == "none") return 1.01;
        if (compression == "packbits") return 70.0;
        if (compression == "zip" || compression == "deflate") return 1100.0;
        if (compression == "lzw") return 3000.0;
        if (compression == "jpeg") return 5000.0;
        return 0.0;
    }
    if (format == "openexr" && compression == "none") return 1.01;
    return 0.0;
}

// A JPEG file ends with its end-of-image marker; one cut short does not, and
// libjpeg would only warn and fill the missing rows with grey.
void CheckJpegEnd(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file || std::fseek(file.get(), -2, SEEK_END) != 0) return;
    std::uint8_t tail[2] = {};
    if (std::fread(tail, 1, 2, file.get()) == 2 && (tail[0] != 0xFF || tail[1] != 0xD9)) {
        throw InputError(Quoted(path) + ": truncated JPEG file (it has no end-of-image marker)");
    }
}

std::int64_t FileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

// What the header declares, checked before any pixel is decoded.
void CheckDeclared(const std::string& path, OIIO::ImageInput& in) {
    const OIIO::ImageSpec& spec = in.spec();
    CheckDeclaredSize(path, spec.width, spec.height);
    if (spec.depth > 1) {
        throw InputError(Quoted(path) + ": is a volume image (" + std::to_string(spec.depth) +
                         " slices); only flat images are read");
    }
    if (spec.x != 0 || spec.y != 0 || spec.full_x != 0 || spec.full_y != 0 ||
        spec.full_width != spec.width || spec.full_height != spec.height) {
        throw InputError(Quoted(path) + ": its data window (" + std::to_string(spec.width) + "x" +
                         std::to_string(spec.height) + " at " + std::to_string(spec.x) + "," +
                         std::to_string(spec.y) + ") is not its display window (" +
                         std::to_string(spec.full_width) + "x" + std::to_string(spec.full_height) +
                         " at " + std::to_string(spec.full_x) + "," + std::to_string(spec.full_y) +
                         "); only images whose data fills the display window from 0,0 are read");
    }
    const std::string format = in.format_name();
    const double most = MostCompression(spec, format);
    const double declared = static_cast<double>(spec.width) * spec.height * spec.nchannels *
                            static_cast<double>(spec.format.size());
    const std::int64_t size = FileSize(path);
    if (most > 0.0 && size > 0 && declared > most * static_cast<double>(size) + 4096.0) {
        throw InputError(Quoted(path) + ": damaged " + (format == "openexr" ? "EXR" : format) +
                         " file: it declares " + std::to_string(spec.width) + "x" +
                         std::to_string(spec.height) + " pixels, far more than its " +
                         std::to_string(size) + " bytes can hold (its picture data is missing)");
    }
    if (format == "jpeg") CheckJpegEnd(path);
}

std::unique_ptr<OIIO::ImageInput> OpenInput(const std::string& path) {
    CheckInputFile(path);
    CheckPngFile(path);
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) {
        throw InputError(Quoted(path) + ": cannot read image: " + OneLine(OIIO::geterror()));
    }
    CheckDeclared(path, *in);
    return in;
}

}  // namespace

ImageInfo ProbeImage(const std::string& path) {
    auto in = OpenInput(path);
    const OIIO::ImageSpec& spec = in->spec();
    ImageInfo info;
    info.width = spec.width;
    info.height = spec.height;
    info.depth = DepthOf(spec.format);
    info.hasAlpha = spec.alpha_channel >= 0;
    in->close();
    return info;
}

Frame ReadImage(const std::string& path) {
    auto in = OpenInput(path);
    const OIIO::ImageSpec& spec = in->spec();
    if (spec.width <= 0 || spec.height <= 0 || spec.nchannels <= 0) {
        throw InputError(Quoted(path) + ": image has no pixels");
    }
    const Depth depth = DepthOf(spec.format);
    const int channels = spec.nchannels < 16 ? spec.nchannels : 16;
    InterleavedLayout layout;
    layout.type = depth == Depth::k8    ? SampleType::kU8
                  : depth == Depth::k16 ? SampleType::kU16
                                        : SampleType::kF32;
    layout.channels = channels;
    layout.alphaChannel = spec.alpha_channel < channels ? spec.alpha_channel : -1;
    const OIIO::TypeDesc type = depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                                : depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                                      : OIIO::TypeDesc::FLOAT;
    layout.rowStride = static_cast<std::size_t>(spec.width) * channels * type.size();
    // The declared size passed the pixel limit when the file was opened.
    std::vector<std::uint8_t> buffer(layout.rowStride * static_cast<std::size_t>(spec.height));
    if (!in->read_image(0, 0, 0, channels, type, buffer.data())) {
        throw InputError(Quoted(path) + ": cannot read image: " + OneLine(in->geterror()));
    }
    in->close();
    try {
        Frame frame = ImportPixels(buffer.data(), spec.width, spec.height, layout);
        frame.sourceHalf = spec.format.basetype == OIIO::TypeDesc::HALF;
        return frame;
    } catch (const InputError& e) {
        throw InputError(Quoted(path) + ": " + e.what());
    }
}

void CheckImageOutputName(const std::string& path) {
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        (void)OIIO::geterror();
        throw InputError(Quoted(path) + ": no image format is known for this extension");
    }
}

namespace {

// An OpenImageIO I/O proxy that writes through a PendingFile: every write
// is checked (the PNG writer, for one, ignores failed writes), the first
// failure is kept for the message, and the file's size is counted.
class PendingFileProxy final : public OIIO::Filesystem::IOProxy {
public:
    explicit PendingFileProxy(PendingFile& file)
        : IOProxy(file.FinalPath(), IOProxy::Write), file_(file) {}
    const char* proxytype() const override { return "vantrel-output"; }

    size_t write(const void* buf, size_t size) override {
        const size_t n = pwrite(buf, size, m_pos);
        m_pos += static_cast<int64_t>(n);
        return n;
    }
    size_t pwrite(const void* buf, size_t size, int64_t offset) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_.empty()) return 0;
        try {
            file_.WriteAt(buf, size, offset);
        } catch (const RenderError& e) {
            failure_ = e.what();
            return 0;
        }
        size_ = std::max<int64_t>(size_, offset + static_cast<int64_t>(size));
        return size;
    }
    size_t read(void* buf, size_t size) override {
        const size_t n = pread(buf, size, m_pos);
        m_pos += static_cast<int64_t>(n);
        return n;
    }
    size_t pread(void* buf, size_t size, int64_t offset) override {
        const ssize_t n = ::pread(file_.Fd(), buf, size, static_cast<off_t>(offset));
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    size_t size() const override { return static_cast<size_t>(size_); }

    const std::string& Failure() const { return failure_; }

private:
    PendingFile& file_;
    std::mutex mutex_;
    std::string failure_;  // the first failed write, as a message
    int64_t size_ = 0;
};

// The largest side each format can record; OpenImageIO would otherwise
// hand a larger picture to the library, which ends the process (libjpeg)
// or wraps the size (GIF's 16-bit fields).
int LargestSide(const std::string& format) {
    if (format == "jpeg") return 65500;
    if (format == "gif" || format == "targa" || format == "bmp") return 65535;
    if (format == "webp") return 16383;
    return 0;
}

// libpng's row filter flags (png.h): None, Up, and all five.
constexpr int kPngFilterNone = 0x08;
constexpr int kPngFilterUp = 0x20;
constexpr int kPngFilterAll = 0xf8;

}  // namespace

int ParsePngCompression(const std::string& text) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return text[0] - '0';
    if (text == "none") return 0;
    if (text == "fast") return 1;
    if (text == "balanced") return 6;
    if (text == "small") return 9;
    throw InputError("--png-compression " + Quoted(text) +
                     ": write a level from 0 to 9, or none, fast, balanced or small");
}

void WriteImage(PendingFile& file, const Frame& frame, const ImageWriteOptions& options) {
    const std::string& formatName = file.FinalPath();
    auto out = OIIO::ImageOutput::create(formatName);
    if (!out) {
        throw RenderError(Quoted(formatName) + ": no image format is known for this extension");
    }
    const std::string format = out->format_name();
    // Alpha only where the picture has it (grey sources are written as RGB:
    // the graphics are coloured).
    const int channels = out->supports("alpha") && frame.hasAlpha ? 4 : 3;
    const int largest = LargestSide(format);
    if (largest > 0 && (frame.width > largest || frame.height > largest)) {
        throw InputError(Quoted(formatName) + ": " + std::string(out->format_name()) +
                         " files hold at most " + std::to_string(largest) + " pixels a side, not " +
                         std::to_string(frame.width) + "x" + std::to_string(frame.height));
    }

    OIIO::TypeDesc fileType;
    if (format == "jpeg") {
        fileType = OIIO::TypeDesc::UINT8;
    } else if (format == "openexr") {
        // Half unless the frame holds full floats that did not come from halves.
        fileType = frame.depth == Depth::k32 && !frame.sourceHalf ? OIIO::TypeDesc::FLOAT
                                                                   : OIIO::TypeDesc::HALF;
    } else if (format == "png") {
        fileType = frame.depth == Depth::k8 ? OIIO::TypeDesc::UINT8 : OIIO::TypeDesc::UINT16;
    } else {
        fileType = frame.depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                   : frame.depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                               : OIIO::TypeDesc::FLOAT;
    }
    OIIO::ImageSpec spec(frame.width, frame.height, channels, fileType);
    if (channels == 4) {
        spec.alpha_channel = 3;
        spec.attribute("oiio:UnassociatedAlpha", 1);
    }
    if (format == "jpeg") spec.attribute("Compression", "jpeg:95");
    if (format == "png") {
        const int level = std::clamp(options.pngCompression, 0, 9);
        spec.attribute("png:compressionLevel", level);
        spec.attribute("png:filter", level == 0   ? kPngFilterNone
                                     : level <= 3 ? kPngFilterUp
                                                  : kPngFilterAll);
    }
    // OpenImageIO stamps EXR and TIFF files with the time of writing unless
    // told otherwise; without it the same frame gives the same bytes.
    spec.attribute("DateTime", "");

    std::vector<std::uint8_t> buffer;
    ExportPixels(frame, channels, buffer);
    const OIIO::TypeDesc bufferType = frame.depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                                      : frame.depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                                                  : OIIO::TypeDesc::FLOAT;
    const std::string failed = Quoted(formatName) + ": cannot write image: ";
    if (format == "jpeg") {
        // libjpeg ends the process when a write fails: it writes to memory,
        // which cannot fail short, and the bytes go to the file from here.
        OIIO::Filesystem::IOVecOutput memory;
        const bool ok = out->set_ioproxy(&memory) && out->open(formatName, spec) &&
                        out->write_image(bufferType, buffer.data()) && out->close();
        const std::string why = ok ? "" : OneLine(out->geterror());
        // The writer closes itself when destroyed, through its proxy: it
        // goes first, while the proxy still exists.
        out.reset();
        if (!ok) throw RenderError(failed + why);
        file.Append(memory.buffer().data(), memory.buffer().size());
        return;
    }
    if (out->supports("ioproxy")) {
        PendingFileProxy proxy(file);
        const bool ok = out->set_ioproxy(&proxy) && out->open(formatName, spec) &&
                        out->write_image(bufferType, buffer.data()) && out->close();
        const std::string why = ok ? "" : OneLine(out->geterror());
        out.reset();  // as above: before the proxy it writes through
        if (!proxy.Failure().empty()) throw RenderError(proxy.Failure());
        if (!ok) throw RenderError(failed + why + "; " + file.LeftBehind());
        return;
    }
    // Formats written only by name: written, then read back whole, so that
    // an unreported failure cannot pass for a finished file.
    file.SetSizeUnknown();
    if (!out->open(file.TempPath(), spec) || !out->write_image(bufferType, buffer.data()) ||
        !out->close()) {
        // The library names the file it was given: the temporary, never shown.
        std::string why = OneLine(out->geterror());
        for (std::size_t at; (at = why.find(file.TempPath())) != std::string::npos;) {
            why.replace(at, file.TempPath().size(), formatName);
        }
        throw RenderError(failed + why + "; " + file.LeftBehind());
    }
    out.reset();
    auto in = OIIO::ImageInput::open(file.TempPath());
    std::vector<std::uint8_t> check;
    if (in) {
        check.resize(static_cast<std::size_t>(frame.width) * frame.height * channels);
        if (in->spec().width != frame.width || in->spec().height != frame.height ||
            !in->read_image(0, 0, 0, channels, OIIO::TypeDesc::UINT8, check.data())) {
            in.reset();
        }
    }
    if (!in) {
        (void)OIIO::geterror();
        throw RenderError(failed + "the written file does not read back whole; " +
                          file.LeftBehind());
    }
}

}  // namespace vantrel::cli
