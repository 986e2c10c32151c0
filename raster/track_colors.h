// Color By Track: one stable colour per track id, from a built-in palette or
// from a hue hashed from the id and the Random Seed.
//
// Every drawing stage asks BlobColor for the colour of a blob's own graphics
// (box border and fill, scan sweep, marker, label text and leader, lines
// from it, trails, velocity arrow, area meter), so one track wears one
// colour everywhere and for its whole life. With Color By Track Off the
// configured colour comes back unchanged.
//
// Palettes are cycled by id (id modulo the palette's size; negative ids
// wrap too). Hash gives a hue of XxHash32(id, seed) at saturation 0.8 and
// value 1, through single-precision arithmetic only.
//
// Memory: constant tables. Cost: a table lookup, or one hash and a few
// multiplications.
#pragma once

#include <cstdint>

#include "core/detection_result.h"
#include "core/frame_types.h"
#include "core/render_settings.h"

namespace vantrel {

// The colour Color By Track gives track `id` (alpha 1); the settings'
// Color By Track must not be Off.
ColorRGBA TrackColor(std::int32_t id, const RenderSettings& settings);

// The colour of blob's graphics in place of `configured`.
inline ColorRGBA BlobColor(const Blob& blob, const ColorRGBA& configured,
                           const RenderSettings& settings) {
    if (settings.colorByTrack != kColorByTrackPalette && settings.colorByTrack != kColorByTrackHash) {
        return configured;
    }
    return TrackColor(blob.id, settings);
}

// Number of entries of a palette (limited to the known palettes).
std::int32_t TrackPaletteSize(std::int32_t palette);

}  // namespace vantrel
