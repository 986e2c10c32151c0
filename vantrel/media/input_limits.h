// How large a picture an input may declare.
//
// A file's header declares its picture size before any pixel is decoded; a
// few dozen bytes can declare billions of pixels (a decompression bomb).
// Every decoder is asked for the declared size first, and a size above the
// limit is refused before anything of that size is allocated. The limit is
// --max-pixels (default 16384 x 16384), the same for images, sequences and
// video, and applies to width times height.
#pragma once

#include <cstdint>
#include <string>

#include "core/picture_limits.h"

namespace vantrel::cli {

inline constexpr std::int64_t kDefaultMaxPixels = kMaxPicturePixels;

// The limit for this process (set once, before reading starts).
void SetMaxPixels(std::int64_t pixels);
std::int64_t MaxPixels();

// Throws InputError naming the file when width x height is above the limit.
void CheckDeclaredSize(const std::string& file, std::int64_t width, std::int64_t height);

// --max-pixels: a count ("268435456") or a size ("16384x16384"); throws
// InputError when malformed.
std::int64_t ParseMaxPixels(const std::string& text);

}  // namespace vantrel::cli
