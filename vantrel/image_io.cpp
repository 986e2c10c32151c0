/*
 * Reads and writes still images through OpenImageIO, converting between its pixel types and the
 * renderer's three depths. Probing and reading share one way in, which checks the file and walks a
 * PNG's chunks before OpenImageIO opens it. Reading then decodes into one packed buffer in the
 * depth's sample type and imports that as a Frame; writing exports a Frame to such a buffer and
 * lets OpenImageIO convert it to the type chosen for the file format. Alpha is asked for and
 * handed over unassociated, that is, not multiplied into the colours.
 */
#include "vantrel/image_io.h"

#include <OpenImageIO/imageio.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "vantrel/cli_error.h"
#include "vantrel/media_path.h"

namespace vantrel::cli {

namespace {

// OpenImageIO's last error as one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Text that is empty or holds nothing but line breaks and blanks still gives a message
    // something to print.
    return text.empty() ? "unknown error" : text;
}

// Any floating-point type, half included, maps to k32. The default takes UINT16 and also wider
// integers, which are therefore read as 16 bits.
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

// CRC-32 of PNG chunks (polynomial 0xEDB88320, reflected): one entry per byte value.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight steps, one per bit, lowest first. For n = 128 seven shifts bring the bit down to
        // 1, and the eighth turns it into 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Works on the raw running value, so a chunk can be fed in pieces. The caller starts with
// 0xFFFFFFFF and inverts the result at the end.
std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

// PNG stores numbers with the highest byte first: 00 00 00 0D is 13. Widening to 32 bits before
// the shift keeps a top byte of 0x80 or more out of signed overflow.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Walks the chunks of a file that starts like a PNG file ("\x89PNG"), up to
// IEND: each must lie inside the file, and each critical chunk (upper-case
// first letter) must pass its CRC, as libpng demands. libpng prints its own
// line on standard error for such a file before OpenImageIO hears of it;
// found here first, the damage gets the renderer's one-line message alone.
// Ancillary chunks that fail their CRC are left to libpng, which skips them.
// Other files are left to OpenImageIO. Cost: one more read of the file.
void CheckPngChunks(const std::string& path) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    // A file that cannot be opened is no PNG damage; OpenImageIO reports it when it tries in turn.
    if (!file) return;
    std::uint8_t head[8];
    // Four bytes decide whether the file means to be a PNG. The other four hold line-end
    // characters, which a transfer in text mode alters, so a mismatch there is reported as damage
    // and not as another format.
    if (std::fread(head, 1, 8, file.get()) != 8 || std::memcmp(head, kSignature, 4) != 0) return;
    const std::string damaged = Quoted(path) + ": damaged PNG file (";
    if (std::memcmp(head, kSignature, 8) != 0) {
        throw InputError(damaged + "its signature is altered)");
    }
    const std::string truncated = Quoted(path) + ": truncated PNG file (it ends ";
    // Chunks are read through 64 KiB at a time, so memory use does not depend on the length a file
    // claims.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    for (;;) {
        if (std::fread(head, 1, 8, file.get()) != 8) {
            throw InputError(truncated + "before its IEND chunk)");
        }
        const std::uint32_t length = BigEndian32(head);
        // The type is checked before it is put into any message, so no unprintable byte of a
        // broken file ends up there.
        for (int i = 4; i < 8; ++i) {
            const bool letter =
                (head[i] >= 'A' && head[i] <= 'Z') || (head[i] >= 'a' && head[i] <= 'z');
            if (!letter) throw InputError(damaged + "a chunk has no valid type)");
        }
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        // PNG limits a chunk length to 31 bits.
        if (length > 0x7FFFFFFFu) {
            throw InputError(damaged + "its " + type + " chunk has an invalid length)");
        }
        // The CRC covers the type and the data, but not the length field.
        std::uint32_t crc = UpdateCrc(0xFFFFFFFFu, head + 4, 4);
        // A chunk of 150000 bytes takes rounds of 65536, 65536 and 18928; an empty one such as
        // IEND skips the loop.
        for (std::uint32_t left = length; left > 0;) {
            const std::size_t n = left < buffer.size() ? left : buffer.size();
            if (std::fread(buffer.data(), 1, n, file.get()) != n) {
                throw InputError(truncated + "inside its " + type + " chunk)");
            }
            crc = UpdateCrc(crc, buffer.data(), n);
            left -= static_cast<std::uint32_t>(n);
        }
        std::uint8_t stored[4];
        if (std::fread(stored, 1, 4, file.get()) != 4) {
            throw InputError(truncated + "inside its " + type + " chunk)");
        }
        const bool critical = (head[4] & 0x20) == 0;
        if (critical && (crc ^ 0xFFFFFFFFu) != BigEndian32(stored)) {
            throw InputError(damaged + "its " + type + " chunk fails its CRC check)");
        }
        // Whatever follows IEND is not looked at.
        if (type == "IEND") return;
    }
}

std::unique_ptr<OIIO::ImageInput> OpenInput(const std::string& path) {
    // Both checks run before OpenImageIO sees the file, so their messages come first.
    CheckInputFile(path);
    CheckPngChunks(path);
    OIIO::ImageSpec config;
    // Without this hint OpenImageIO multiplies the colours by alpha while reading formats that
    // store them apart.
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) {
        throw InputError(Quoted(path) + ": cannot read image: " + OneLine(OIIO::geterror()));
    }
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
    // OpenImageIO gives -1 when no channel is alpha.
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
    // At most 16 channels are decoded, the first ones in the file; an alpha channel beyond them is
    // treated as absent below.
    const int channels = spec.nchannels < 16 ? spec.nchannels : 16;
    InterleavedLayout layout;
    // The sample type told to ImportPixels and the type asked of OpenImageIO must follow the same
    // choice, or the buffer would be misread. Half-float files arrive as 32-bit floats.
    layout.type = depth == Depth::k8    ? SampleType::kU8
                  : depth == Depth::k16 ? SampleType::kU16
                                        : SampleType::kF32;
    layout.channels = channels;
    layout.alphaChannel = spec.alpha_channel < channels ? spec.alpha_channel : -1;
    const OIIO::TypeDesc type = depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                                : depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                                      : OIIO::TypeDesc::FLOAT;
    // Rows are packed without padding: 1920 pixels of 4 channels at 16 bits take 1920 * 4 * 2 =
    // 15360 bytes.
    layout.rowStride = static_cast<std::size_t>(spec.width) * channels * type.size();
    // The whole image fits one buffer; check the size against the frame limit first.
    (void)MakeFrame(spec.width, spec.height, Depth::k8);
    std::vector<std::uint8_t> buffer(layout.rowStride * static_cast<std::size_t>(spec.height));
    if (!in->read_image(0, 0, 0, channels, type, buffer.data())) {
        throw InputError(Quoted(path) + ": cannot read image: " + OneLine(in->geterror()));
    }
    in->close();
    return ImportPixels(buffer.data(), spec.width, spec.height, layout);
}

// Creates a writer just to learn whether the extension is known; no file is opened. The pending
// error is fetched and dropped so that it does not turn up in a later message.
void CheckImageOutputName(const std::string& path) {
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        (void)OIIO::geterror();
        throw InputError(Quoted(path) + ": no image format is known for this extension");
    }
}

// The format is chosen by formatName, which is also the name errors show, while the pixels go to
// writePath. The two may differ, so writePath's extension has no say in the format.
void WriteImage(const std::string& writePath, const std::string& formatName, const Frame& frame) {
    auto out = OIIO::ImageOutput::create(formatName);
    if (!out) {
        throw RenderError(Quoted(formatName) + ": no image format is known for this extension");
    }
    const std::string format = out->format_name();
    const int channels = out->supports("alpha") ? 4 : 3;

    // The file type follows the format's abilities: JPEG is 8 bits for any frame, EXR stores 8 and
    // 16 bit frames as half, and PNG, which has no float type, takes k32 frames as 16 bits. Other
    // formats get the frame's own depth.
    OIIO::TypeDesc fileType;
    if (format == "jpeg") {
        fileType = OIIO::TypeDesc::UINT8;
    } else if (format == "openexr") {
        fileType = frame.depth == Depth::k32 ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::HALF;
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
    // OpenImageIO stamps EXR and TIFF files with the time of writing unless
    // told otherwise; without it the same frame gives the same bytes.
    spec.attribute("DateTime", "");

    std::vector<std::uint8_t> buffer;
    ExportPixels(frame, channels, buffer);
    // Describes the samples in memory, not those in the file. Where the two differ, as with a k32
    // frame for a PNG, write_image converts.
    const OIIO::TypeDesc bufferType = frame.depth == Depth::k8    ? OIIO::TypeDesc::UINT8
                                      : frame.depth == Depth::k16 ? OIIO::TypeDesc::UINT16
                                                                  : OIIO::TypeDesc::FLOAT;
    // The steps run in order and stop at the first that fails. close() is part of the test because
    // some errors, such as a full disk, may show only when the last data is flushed.
    if (!out->open(writePath, spec) || !out->write_image(bufferType, buffer.data()) ||
        !out->close()) {
        throw RenderError(Quoted(formatName) + ": cannot write image: " + OneLine(out->geterror()));
    }
}

}  // namespace vantrel::cli
