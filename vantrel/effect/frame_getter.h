// How a render of the plug-in is handed the clip's frames: by index, at or
// before the frame being rendered, at most kMaxLookback frames back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vantrel/media/frame.h"

namespace vantrel::cli {

inline constexpr int kMaxLookback = 15;  // farthest frame a render may ask for, in frames back

// The clip's frame `index` (at or before the frame being rendered), or null
// when the clip has no such frame.
using FrameGetter = std::function<std::shared_ptr<const Frame>(std::int64_t index)>;

}  // namespace vantrel::cli
