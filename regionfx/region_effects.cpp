#include "regionfx/region_effects.h"

#include <cstdint>

#include "regionfx/region_ops.h"

namespace vantrel {
namespace {


// Limited to 0..100; NaN gives 0.
inline float ClampPercent(float v) {
    return v > 0.0f ? (v < 100.0f ? v : 100.0f) : 0.0f;
}

// True when the blob belongs to the seeded random subset.
bool InRandomSubset(const Blob& blob, const RenderSettings& settings) {
    const std::uint32_t h = RegionHash(static_cast<std::uint32_t>(settings.regionFxSeed),
                                       static_cast<std::uint32_t>(blob.id), 1u, 0u);
    const float draw = static_cast<float>(h & 0xFFFFFFu) * (1.0f / 16777216.0f);
    return draw < ClampPercent(settings.randomPercent) / 100.0f;
}

}  // namespace

void ApplyRegionEffects(FrameBuffer& frame, const FrameBuffer& source,
                        const FrameBuffer* timeShiftFrame, const DetectionResult& result,
                        const RenderSettings& settings) {
    if (!HasPixels(frame) || source.data == nullptr) return;
    if (source.width != frame.width || source.height != frame.height) return;
    if (settings.regionFxMode <= kRegionOff || result.blobs.empty()) return;
    const int mode = settings.regionFxMode < kRegionGlitch ? settings.regionFxMode : kRegionGlitch;
    const float amount = ClampPercent(settings.regionFxAmount);
    const bool exactMask = settings.useExactMask;
    const std::int32_t seed = settings.regionFxSeed;

    for (const Blob& blob : result.blobs) {
        if (blob.x0 >= blob.x1 || blob.y0 >= blob.y1) continue;
        if (settings.applyTo == kApplyToRandomSubset && !InRandomSubset(blob, settings)) continue;
        const RegionRect rect = ComputeRegionRect(blob, settings, frame.width, frame.height);
        if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) continue;
        switch (mode) {
            case kRegionInvert:
                RegionInvert(frame, source, result, blob, exactMask, rect, amount);
                break;
            case kRegionHueRotate:
                RegionHueRotate(frame, source, result, blob, exactMask, rect, amount);
                break;
            case kRegionPosterize:
                RegionPosterize(frame, source, result, blob, exactMask, rect, amount);
                break;
            case kRegionBlur:
                RegionBlur(frame, source, result, blob, exactMask, rect, amount);
                break;
            case kRegionMosaic:
                RegionMosaic(frame, source, result, blob, exactMask, rect, amount);
                break;
            case kRegionBlockShuffle:
                RegionBlockShuffle(frame, source, result, blob, exactMask, rect, amount, seed);
                break;
            case kRegionDiagonalHatch:
                RegionDiagonalHatch(frame, source, result, blob, exactMask, rect, amount);
                break;
            case kRegionTimeShift:
                RegionTimeShift(frame, source, result, blob, exactMask, rect, amount,
                                timeShiftFrame);
                break;
            default:
                RegionGlitch(frame, source, result, blob, exactMask, rect, amount, seed);
                break;
        }
    }
}

}  // namespace vantrel
