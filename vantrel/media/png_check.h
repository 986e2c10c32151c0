// A PNG file checked whole before libpng decodes it.
//
// libpng prints its own line on standard error ("libpng error: ...",
// "libpng warning: ...") for a damaged file before OpenImageIO hears of
// it. Found here first, the damage gets the renderer's one-line message
// alone: the chunks are walked up to IEND (each inside the file, each
// critical chunk passing its CRC), the header is checked as libpng checks
// it (sizes, bit depth and colour type, methods) and against the pixel
// limit, and the image data is inflated (not unfiltered) to check that it
// is valid zlib data, that every row starts with a valid filter type and
// that it holds exactly the rows the header declares. Cost: one read of
// the file and one inflate pass, without keeping more than 64 KB.
#pragma once

#include <string>

namespace vantrel::cli {

// Throws InputError naming the file when a file that starts like a PNG
// file ("\x89PNG") is damaged, truncated or declares too large a picture;
// other files are left alone.
void CheckPngFile(const std::string& path);

}  // namespace vantrel::cli
