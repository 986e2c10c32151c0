// The box rectangle of a blob: the float rectangle every per-blob graphic is
// anchored to (box shapes and fills, labels, area meters, region rectangles).
//
// Algorithm: the blob's integer bounding box is grown by Box Padding on every
// side, scaled by Box Scale about its centre, optionally made square (both
// sides become the longer one) and, for a newborn blob with Birth Pop on and
// when the caller asks for it, enlarged 1.3 times about its own centre.
// Single-precision throughout. No memory, constant cost.
#pragma once

#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

struct BoxRect {
    float left = 0.0f;    // frame pixels, left edge
    float top = 0.0f;     // frame pixels, top edge
    float right = 0.0f;   // frame pixels, right edge (right - left is the width)
    float bottom = 0.0f;  // frame pixels, bottom edge (bottom - top is the height)
};

// Enlargement of a newborn blob's box (and of its outline) under Birth Pop.
inline constexpr float kBirthPopScale = 1.3f;

// True when Birth Pop is on and the blob is newborn.
bool IsBirthPop(const Blob& blob, const RenderSettings& settings);

// The blob's box rectangle from boxPadding, boxScale and squarify. With
// withBirthPop true the rectangle of a popping blob (IsBirthPop) is also
// enlarged by kBirthPopScale about its centre; labels pass false. The result
// may have zero or negative size (a large negative padding): callers draw
// nothing for a rectangle whose right is not above its left or whose bottom
// is not above its top. Non-finite settings give non-finite edges, which fail
// those tests too.
BoxRect ComputeBoxRect(const Blob& blob, const RenderSettings& settings, bool withBirthPop);

}  // namespace vantrel
