// The largest picture read by default: 16384 x 16384 pixels (1 GiB at 4
// bytes a pixel). The renderer refuses larger inputs unless --max-pixels
// says otherwise, and the frei0r filter refuses a larger Clean Plate image;
// both check a file's declared size before anything of that size is
// allocated.
#pragma once

#include <cstdint>

namespace vantrel {

inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{16384} * 16384;

}  // namespace vantrel
