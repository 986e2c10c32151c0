/*
 * Reads a PNG file from signature to IEND and throws InputError at the first damage it finds,
 * without keeping any pixels. CheckPngFile walks the chunks and computes their CRCs; the first
 * chunk must be IHDR, and its contents fix how many rows of what length must follow. IDAT bytes
 * then go piece by piece to ImageData, which inflates them and counts rows across chunk borders.
 * At IEND the row count must be complete. Memory use stays small because file data and inflated
 * data each pass through a 64 KiB buffer.
 */
#include "vantrel/media/png_check.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "vantrel/common/cli_error.h"
#include "vantrel/media/input_limits.h"

namespace vantrel::cli {

namespace {

// CRC-32 of PNG chunks (polynomial 0xEDB88320, reflected): one entry per byte value.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Each round handles one bit, lowest first: a set bit shifts out and folds in the
        // polynomial, a clear one just shifts out.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Leaves the starting value and the final inversion to the caller, so one CRC can run on over
// several buffers.
std::uint32_t UpdateCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

std::uint32_t BigEndian32(const std::uint8_t* p) {
    // The bytes are widened before the shift, because a byte of 128 or more shifted by 24 would
    // overflow a signed int.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// libpng's own limit on each side (PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX).
constexpr std::uint32_t kLibpngLargestSide = 1000000;

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
};

// Bits per pixel for a valid colour type and depth, 0 for an invalid pair.
int BitsPerPixel(int colourType, int depth) {
    const auto allowed = [&](std::initializer_list<int> depths) {
        for (int d : depths) {
            if (d == depth) return true;
        }
        return false;
    };
    // The factor is the number of samples per pixel: one for grey (0) and palette (3), three for
    // RGB (2), two for grey with alpha (4), four for RGBA (6). RGBA at 16 bits thus gives 64.
    switch (colourType) {
        case 0:
            return allowed({1, 2, 4, 8, 16}) ? depth : 0;
        case 2:
            return allowed({8, 16}) ? 3 * depth : 0;
        case 3:
            return allowed({1, 2, 4, 8}) ? depth : 0;
        case 4:
            return allowed({8, 16}) ? 2 * depth : 0;
        case 6:
            return allowed({8, 16}) ? 4 * depth : 0;
        default:
            return 0;
    }
}

// The rows of the filtered image data, as runs of rows of one length
// (bytes including the filter byte); Adam7 has seven passes.
struct RowRun {
    std::uint64_t length;
    std::uint64_t count;
};

std::vector<RowRun> RowRuns(const Header& h) {
    const int bits = BitsPerPixel(h.colourType, h.bitDepth);
    // Rows are padded to whole bytes, plus one for the filter type: 10 pixels at 1 bit need 2
    // bytes, so the row length is 3. The 64-bit arithmetic keeps wide rows from overflowing.
    auto rowBytes = [&](std::uint64_t pixels) { return 1 + (pixels * bits + 7) / 8; };
    if (!h.interlaced) return {{rowBytes(h.width), h.height}};
    // Each entry holds the first column, first row, column step and row step of an Adam7 pass.
    static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<RowRun> runs;
    for (const auto& p : kPass) {
        // Rounds up to count the pixels a pass takes from a row. For width 5, the second pass
        // starts at column 4 and gets (5 - 4 + 7) / 8 = 1 pixel. The comparison prevents the
        // unsigned subtraction from wrapping when the image is narrower than the start column.
        const std::uint64_t w =
            h.width > static_cast<std::uint32_t>(p[0]) ? (h.width - p[0] + p[2] - 1) / p[2] : 0;
        const std::uint64_t rows =
            h.height > static_cast<std::uint32_t>(p[1]) ? (h.height - p[1] + p[3] - 1) / p[3] : 0;
        // An empty pass has no bytes in the stream, not even filter bytes. A run with a count of 0
        // would also never finish in Rows, because the row number is raised before it is compared.
        if (w > 0 && rows > 0) runs.push_back({rowBytes(w), rows});
    }
    return runs;
}

// Inflates the image data as it arrives and checks each row's filter byte.
class ImageData {
public:
    ImageData(const std::string& damaged, const Header& header)
        : damaged_(damaged), runs_(RowRuns(header)), out_(std::size_t{1} << 16) {
        // The zeroed z_stream selects zlib's default allocators. If this fails, the destructor
        // does not run, and there is no inflate state to release.
        if (inflateInit(&zlib_) != Z_OK) throw std::bad_alloc();
    }
    ~ImageData() { inflateEnd(&zlib_); }

    // May be called with pieces of any size. The zlib state and the row position carry over, so a
    // row or a compressed block may span several chunks.
    void Feed(const std::uint8_t* data, std::size_t size) {
        if (ended_) {
            // Data after the end of the zlib stream: libpng warns about it.
            if (size > 0) throw InputError(damaged_ + "it has image data after its end)");
            return;
        }
        zlib_.next_in = const_cast<Bytef*>(data);
        zlib_.avail_in = static_cast<uInt>(size);
        while (zlib_.avail_in > 0 && !ended_) {
            zlib_.next_out = out_.data();
            zlib_.avail_out = static_cast<uInt>(out_.size());
            const int rc = inflate(&zlib_, Z_NO_FLUSH);
            // Z_BUF_ERROR means that no progress was possible and is not damage in itself, so it
            // is let through here and handled below.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                throw InputError(damaged_ + "its compressed image data is invalid: " +
                                 (zlib_.msg ? zlib_.msg : "zlib error") + ")");
            }
            // The output is counted before the end of the stream is noted, because the call that
            // returns Z_STREAM_END can still deliver the last rows.
            Rows(out_.size() - zlib_.avail_out);
            if (rc == Z_STREAM_END) ended_ = true;
            // With room left in the output buffer, zlib is waiting for more input, so the loop
            // stops instead of spinning.
            if (rc == Z_BUF_ERROR && zlib_.avail_out != 0) break;
        }
        if (ended_ && zlib_.avail_in > 0) {
            throw InputError(damaged_ + "it has image data after its end)");
        }
    }

    void Finish() const {
        // Both conditions matter: a stream can end early, or deliver all rows and lack its end.
        // zlib reports the end after its Adler-32 check, so ended_ also means that the checksum
        // matched.
        if (!ended_ || run_ < runs_.size()) {
            throw InputError(damaged_ + "its image data ends before its last row)");
        }
    }

private:
    void Rows(std::size_t produced) {
        for (std::size_t i = 0; i < produced;) {
            // Reached with bytes still to count after the last run is complete, so even one
            // surplus byte is an error.
            if (run_ >= runs_.size()) {
                throw InputError(damaged_ + "its image data holds more rows than it declares)");
            }
            // The first byte of a row is its filter type, and PNG defines 0 to 4. The test applies
            // at the start of a row alone, since later bytes may have any value.
            if (inRow_ == 0 && out_[i] > 4) {
                throw InputError(damaged_ + "a row has an invalid filter type)");
            }
            // Jumps to the end of the row or of the buffer, whichever is nearer. A row of 100000
            // bytes takes 65536 from one full buffer and the other 34464 from the next.
            const std::uint64_t step =
                std::min<std::uint64_t>(runs_[run_].length - inRow_, produced - i);
            i += step;
            inRow_ += step;
            if (inRow_ == runs_[run_].length) {
                inRow_ = 0;
                if (++row_ == runs_[run_].count) {
                    row_ = 0;
                    ++run_;
                }
            }
        }
    }

    // Begins each message and ends inside an open bracket, which is why the texts added to it
    // close with ")".
    std::string damaged_;
    std::vector<RowRun> runs_;
    std::size_t run_ = 0;      // current run of rows
    std::uint64_t row_ = 0;    // row within it
    std::uint64_t inRow_ = 0;  // bytes of the current row seen
    std::vector<std::uint8_t> out_;
    z_stream zlib_{};
    bool ended_ = false;
};

// Validates the fields in an order that later steps rely on: the size first, then the colour type
// and depth, from which RowRuns computes row lengths.
Header ParseHeader(const std::string& path, const std::string& damaged,
                   const std::vector<std::uint8_t>& data) {
    if (data.size() != 13) throw InputError(damaged + "its IHDR chunk has the wrong length)");
    Header h;
    h.width = BigEndian32(data.data());
    h.height = BigEndian32(data.data() + 4);
    h.bitDepth = data[8];
    h.colourType = data[9];
    // Zero sides are caught here because CheckDeclaredSize would report them as above the limit.
    // PNG itself allows sides up to 2^31 - 1.
    if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFFu || h.height > 0x7FFFFFFFu) {
        throw InputError(damaged + "its header declares a size of " + std::to_string(h.width) +
                         "x" + std::to_string(h.height) + ")");
    }
    CheckDeclaredSize(path, h.width, h.height);
    // A long, thin picture can pass the pixel limit and still fail here: 2000000x1 is just 2
    // million pixels.
    if (h.width > kLibpngLargestSide || h.height > kLibpngLargestSide) {
        throw InputError(Quoted(path) + ": PNG files are read up to " +
                         std::to_string(kLibpngLargestSide) + " pixels a side, not " +
                         std::to_string(h.width) + "x" + std::to_string(h.height));
    }
    if (BitsPerPixel(h.colourType, h.bitDepth) == 0) {
        throw InputError(damaged + "its header declares colour type " +
                         std::to_string(h.colourType) + " at " + std::to_string(h.bitDepth) +
                         " bits, which PNG does not have)");
    }
    if (data[10] != 0 || data[11] != 0 || data[12] > 1) {
        throw InputError(damaged + "its header declares an unknown compression, filter or " +
                         "interlace method)");
    }
    h.interlaced = data[12] == 1;
    return h;
}

}  // namespace

void CheckPngFile(const std::string& path) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    // A file that cannot be opened, or that does not begin with the first four signature bytes,
    // returns without error. A normal return therefore does not prove that the file is a PNG.
    if (!file) return;
    std::uint8_t head[8];
    if (std::fread(head, 1, 8, file.get()) != 8 || std::memcmp(head, kSignature, 4) != 0) return;
    const std::string damaged = Quoted(path) + ": damaged PNG file (";
    // Four matching bytes mark the file as meant to be a PNG, so a difference in the rest is
    // damage. Those bytes hold line endings, which a text-mode transfer would change.
    if (std::memcmp(head, kSignature, 8) != 0) {
        throw InputError(damaged + "its signature is altered)");
    }
    const std::string truncated = Quoted(path) + ": truncated PNG file (it ends ";
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    std::unique_ptr<ImageData> image;
    bool first = true;
    for (;;) {
        if (std::fread(head, 1, 8, file.get()) != 8) {
            throw InputError(truncated + "before its IEND chunk)");
        }
        const std::uint32_t length = BigEndian32(head);
        // The type is checked to be letters before it goes into any message, so no control
        // characters are printed.
        for (int i = 4; i < 8; ++i) {
            const bool letter =
                (head[i] >= 'A' && head[i] <= 'Z') || (head[i] >= 'a' && head[i] <= 'z');
            if (!letter) throw InputError(damaged + "a chunk has no valid type)");
        }
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > 0x7FFFFFFFu) {
            throw InputError(damaged + "its " + type + " chunk has an invalid length)");
        }
        if (first && type != "IHDR") throw InputError(damaged + "it does not start with IHDR)");
        std::vector<std::uint8_t> header;
        // The CRC covers the type and the data but not the length field, so it starts with the
        // four type bytes.
        std::uint32_t crc = UpdateCrc(0xFFFFFFFFu, head + 4, 4);
        for (std::uint32_t left = length; left > 0;) {
            const std::size_t n = left < buffer.size() ? left : buffer.size();
            if (std::fread(buffer.data(), 1, n, file.get()) != n) {
                throw InputError(truncated + "inside its " + type + " chunk)");
            }
            crc = UpdateCrc(crc, buffer.data(), n);
            // Keeps at most 64 bytes, which holds a proper 13-byte header whole. An oversized
            // chunk still fails the length test, since 64 is not 13, and costs no extra memory.
            if (type == "IHDR" && header.size() < 64) {
                header.insert(header.end(), buffer.begin(),
                              buffer.begin() + std::min<std::size_t>(n, 64));
            }
            // Data is inflated before the chunk's CRC is known, so damage that breaks the stream
            // is reported as invalid image data and not as a CRC failure.
            if (type == "IDAT" && image) image->Feed(buffer.data(), n);
            left -= static_cast<std::uint32_t>(n);
        }
        std::uint8_t stored[4];
        if (std::fread(stored, 1, 4, file.get()) != 4) {
            throw InputError(truncated + "inside its " + type + " chunk)");
        }
        // Bit 0x20 makes a letter lowercase, and a lowercase first letter marks a chunk that
        // decoders may ignore. A wrong CRC is therefore fatal in "IDAT" but passed over in "tEXt".
        const bool critical = (head[4] & 0x20) == 0;
        if (critical && (crc ^ 0xFFFFFFFFu) != BigEndian32(stored)) {
            throw InputError(damaged + "its " + type + " chunk fails its CRC check)");
        }
        if (first) {
            // The header is parsed once its CRC has matched, so a size altered by damage is
            // reported as a CRC failure. From here on image is set and IDAT chunks can be fed.
            image = std::make_unique<ImageData>(damaged, ParseHeader(path, damaged, header));
            first = false;
        }
        if (type == "IEND") {
            // Reading stops at IEND, so bytes after that chunk are not examined.
            image->Finish();
            return;
        }
    }
}

}  // namespace vantrel::cli
