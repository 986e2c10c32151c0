// The Clean Plate image of the frei0r filter: a PNG file (the filter reads
// no other format; libpng is its only image library), as alpha-red-green-
// blue bytes the way the renderer hands an image to an 8-bit render.
//
// Every PNG colour type and bit depth is read: palettes, grey and low bit
// depths are expanded, transparency chunks become alpha, images without
// alpha are opaque, and no gamma or colour conversion is applied (samples
// are taken as stored, as the renderer's image reader takes them). 16-bit
// samples go to 8 bits through the renderer's two roundings (to the host's
// 0..32768 deep range, then to 0..255), so a 16-bit plate gives the bytes
// `vantrel render --plate` gives an 8-bit clip.
//
// Memory: the image (4 bytes a pixel) and one row of samples while
// reading. Pictures above kMaxPicturePixels (core/picture_limits.h, the
// renderer's default limit) are refused before any pixel is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::frei0r {

// Reads the PNG at path into argb (rows packed, width * 4 bytes each).
// False, with argb emptied, when the file cannot be opened, is not a PNG,
// is damaged or is too large. Memory exhaustion propagates as std::bad_alloc.
bool ReadPlatePng(const std::string& path, std::vector<std::uint8_t>& argb, std::int32_t& width,
                  std::int32_t& height);

}  // namespace vantrel::frei0r
