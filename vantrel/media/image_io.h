// Still images through OpenImageIO: PNG, JPEG, TIFF, EXR and every other
// format it reads.
//
// Reading keeps the file's own precision: 8-bit files give 8-bit frames,
// 16-bit (and other integer) files 16-bit frames, half and float files float
// frames. Grey images feed red, green and blue; images without alpha are
// opaque. Stored values pass through untouched: alpha is neither multiplied
// in nor divided out. Only regular, readable, non-empty files are opened
// (CheckInputFile), and a PNG file's chunks are checked for truncation and
// CRC damage before it is decoded, so that a broken file gets one message.
// The declared size is checked against the pixel limit (input_limits.h)
// before any pixel is allocated; a file far smaller than its declared
// picture could be compressed to, or a JPEG without its end marker, is
// refused as damaged instead of decoding to grey; a data window other than
// the display window is refused instead of being moved to 0,0.
//
// Writing picks the file's sample type from the frame's depth and what the
// format holds (PNG 8/16; JPEG 8; TIFF 8/16/float; EXR half for 8/16 and
// for floats that came from half floats, else float) and writes alpha when
// the format has it and the frame's alpha means something (Frame::hasAlpha).
#pragma once

#include <string>

#include "vantrel/media/frame.h"

namespace vantrel::cli {

struct ImageInfo {
    int width = 0;            // pixels
    int height = 0;           // pixels
    Depth depth = Depth::k8;  // depth the file's samples map to
    bool hasAlpha = false;    // the file stores alpha
};

// Throws InputError naming the file when it cannot be opened or read.
ImageInfo ProbeImage(const std::string& path);
Frame ReadImage(const std::string& path);

// Throws InputError when no image format is known for the name's extension.
void CheckImageOutputName(const std::string& path);

class PendingFile;

// zlib level of the PNG files written: 0 (stored, no compression) to 9
// (smallest, slowest). Only file sizes and times change with it, never the
// pixels. The default, 1, writes a 1080p frame 2 to 6 times as fast as
// zlib's own default of 6 (the level earlier versions wrote) for files 20
// to 30 % larger (docs/performance.md). Levels up to 3 use one PNG row
// filter (Up, the fastest for its size); from 4 on libpng chooses among all
// five per row, as before.
inline constexpr int kDefaultPngCompression = 1;

// "0" to "9", or the names "none" (0), "fast" (1), "balanced" (6) and
// "small" (9). Throws InputError naming --png-compression otherwise.
int ParsePngCompression(const std::string& text);

struct ImageWriteOptions {
    int pngCompression = kDefaultPngCompression;  // 0..9, for PNG files
};

// Writes the frame into the pending file, choosing the format from the
// extension of its final name, with every write checked. Throws
// InputError when the format cannot hold the picture's size (checked
// before anything is written) and RenderError naming the final file on
// any other failure.
void WriteImage(PendingFile& file, const Frame& frame, const ImageWriteOptions& options = {});

}  // namespace vantrel::cli
