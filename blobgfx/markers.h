// Centre markers: a small symbol at a blob's centre point (Dot, Plus, Cross,
// Ring, Crosshair), drawn with the antialiased raster primitives. Which
// point (centroid, box centre, or the blob's own cell nearest the centroid)
// is Marker At's choice, in marker_position.h.
//
// Size s is the radius of Dot and Ring and the half-length of the arms of
// Plus, Cross (diagonals of the square of half-side s) and Crosshair (Plus
// arms ending on the Ring's centre line). Every stroke has round caps and the
// marker's thickness; each primitive call blends on its own, so where arms
// cross the pixels are blended twice. No memory; cost is the few primitive
// calls.
#pragma once

#include <cstdint>

#include "core/choices.h"
#include "core/frame_types.h"

namespace vantrel {

// Draws one marker centred at (x, y); nothing when opacity or size is not
// above 0. type is limited to 0..4.
void DrawMarker(FrameBuffer& frame, float x, float y, std::int32_t type, const ColorRGBA& color,
                float size, float thickness, float opacity);

}  // namespace vantrel
