/*
 * Derives a float rectangle from a blob's integer bounds in a fixed order: padding, percentage
 * scale, optional squaring, optional birth pop. Every resize after the padding works about the
 * same centre, so only the extents change.
 */
#include "core/box_rect.h"

namespace vantrel {

bool IsBirthPop(const Blob& blob, const RenderSettings& settings) {
    return settings.birthPop && blob.newborn != 0;
}

BoxRect ComputeBoxRect(const Blob& blob, const RenderSettings& settings, bool withBirthPop) {
    // Padding grows the integer box on every side.
    const float pad = settings.boxPadding;
    const float left = static_cast<float>(blob.x0) - pad;
    const float right = static_cast<float>(blob.x1) + pad;
    const float top = static_cast<float>(blob.y0) - pad;
    const float bottom = static_cast<float>(blob.y1) + pad;
    const float centreX = (left + right) / 2.0f;
    const float centreY = (top + bottom) / 2.0f;

    // Scale about the centre; a negative (or NaN) scale counts as 0.
    const float scale = (settings.boxScale > 0.0f ? settings.boxScale : 0.0f) / 100.0f;
    const float spanX = right - left;
    const float spanY = bottom - top;
    // Negative padding can push the edges past each other; the clamp then collapses the box onto
    // its centre instead of inverting it. With x0 = 10, x1 = 30 and padding -15, the span is 15 -
    // 25 = -10, so both edges land on 20.
    float width = (spanX > 0.0f ? spanX : 0.0f) * scale;
    float height = (spanY > 0.0f ? spanY : 0.0f) * scale;
    if (settings.squarify) {
        // The longer side wins, so squaring widens the shorter side and never crops.
        const float side = width > height ? width : height;
        width = side;
        height = side;
    }

    BoxRect rect;
    rect.left = centreX - width / 2.0f;
    rect.right = centreX + width / 2.0f;
    rect.top = centreY - height / 2.0f;
    rect.bottom = centreY + height / 2.0f;

    // Birth pop: 1.3 times larger about the rectangle's own centre.
    if (withBirthPop && IsBirthPop(blob, settings)) {
        const float midX = (rect.left + rect.right) / 2.0f;
        const float midY = (rect.top + rect.bottom) / 2.0f;
        // Both half extents are taken before any edge is overwritten: 10..30 gives 13, hence
        // 7..33.
        const float halfW = (rect.right - rect.left) * kBirthPopScale / 2.0f;
        const float halfH = (rect.bottom - rect.top) * kBirthPopScale / 2.0f;
        rect.left = midX - halfW;
        rect.right = midX + halfW;
        rect.top = midY - halfH;
        rect.bottom = midY + halfH;
    }
    return rect;
}

}  // namespace vantrel
