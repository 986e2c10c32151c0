// Blob graphics: the drawing stage that puts a box or outline, its fill, its
// scan sweep and its centre marker on every blob.
//
// Per blob, in list order (later blobs paint over earlier ones): fill, stroke,
// sweep, marker. Box styles (Rectangle .. Underline) start from the blob's box
// rectangle (ComputeBoxRect, with birth pop) and use the box shapes module;
// Contour and Convex Hull trace an outline from the label map (outlines.h)
// and fall back to Rectangle for a blob whose outline cannot be traced. Fills
// are solid, hatched or cross-hatched (each blob's lines shifted by
// HashSigned(seed, id, 2) x spacing); bracket arms vary by
// HashSigned(seed, id, 1); marching ants, bracket spin and the sweep are
// functions of the time alone. Opacities: overlay = Overlay Opacity,
// boxAlpha = Box Opacity x overlay, a newborn blob under Birth Pop strokes at
// min(1.4 x boxAlpha, 1); the marker uses the overlay alone; each of these
// times the blob's own fade (Blob::opacity). Colours are the controls',
// or the blob's track colour under Color By Track (raster/track_colors.h).
// A lost track's coasting box has no cells: Contour and Convex Hull draw it
// as a Rectangle.
//
// Memory: one OutlineScratch, a contour, a hull and a point list per call,
// reused for every blob (they only grow) and released on return; memory
// exhaustion propagates as std::bad_alloc.
// Cost: fills and sweeps visit only the shape's bounding box (the sweep a band
// two or three pixels wide) with one inside test, at most two remainders and
// one blend per pixel; outlines add one boundary trace per blob. Convex Hull
// fills find each row's inside columns by binary search (polygon_spans.h)
// instead of testing every hull edge per pixel. Measured (bench/
// blob_graphics_bench.cpp, 60 blobs, one core of a shared AMD EPYC server):
// Rectangle 0.4 / 0.7 / 0.8 ms at 720p / 1080p / 4K; Rounded with hatch fill
// and marching ants 19 / 35 / 76 ms; Contour with solid fill and sweep
// 10 / 13 / 44 ms; Convex Hull likewise 14 / 17 / 69 ms (562 ms at 4K with
// the per-pixel hull test).
#pragma once

#include <cstdint>
#include <vector>

#include "core/box_rect.h"
#include "blobgfx/outlines.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"
#include "raster/primitives.h"
#include "raster/track_colors.h"

namespace vantrel {

// The stage entry: draws every blob's graphics into frame.
void DrawBlobGraphics(FrameBuffer& frame, const DetectionResult& result,
                      const RenderSettings& settings);

// Fills the inside of a box shape (PointInShape at pixel centres) with the
// fill style (0 None .. 3 Cross-Hatch) at (fillOpacity / 100) x strokeAlpha.
// Hatch lines run at hatchAngle degrees, spacing pixels apart (at least 1),
// shifted by hatchOffset pixels.
void FillBoxShape(FrameBuffer& frame, std::int32_t style, const BoxRect& rect, float cornerRadius,
                  std::int32_t fillStyle, const ColorRGBA& fillColor, float fillOpacity,
                  float spacing, float hatchAngle, float hatchOffset, float strokeAlpha);

// Fills an outline within its bounding box: inside is PointInConvexPolygon
// (useLabelMap false) or the blob's own label-map cells (useLabelMap true).
void FillOutline(FrameBuffer& frame, const Outline& outline, bool useLabelMap,
                 const DetectionResult& detection, const Blob& blob, std::int32_t fillStyle,
                 const ColorRGBA& fillColor, float fillOpacity, float spacing, float hatchAngle,
                 float hatchOffset, float strokeAlpha);

// Strokes the closed outline: segments from each vertex to the next and back
// to the first, or, when antsSpeed is not 0, one dashed closed polyline
// starting at phase antsSpeed x time (dash and gap kAntsDash and kAntsGap
// times sizeFactor). path is scratch for the dashed case.
void StrokeOutline(FrameBuffer& frame, const Outline& outline, float thickness,
                   const ColorRGBA& color, float opacity, float antsSpeed, float timeSeconds,
                   std::vector<PointF>& path, float sizeFactor = 1.0f);

// Same-side test over the outline's edges; boundary points are inside, an
// empty outline contains every point. Correct for convex outlines only.
bool PointInConvexPolygon(const Outline& outline, float x, float y);

// Scales the outline in place about the mean of its vertices.
void ScaleOutline(Outline& outline, float factor);

// The mean of the outline's vertices ((0, 0) for none), and scaling in place
// about a given centre.
PointF VertexMean(const Outline& outline);
void ScaleOutlineAbout(Outline& outline, PointF centre, float factor);

// joined = the vertices of pieces[0..count) one after another: the single
// outline itself, or, for several, a vertex set whose bounds and hull are
// those of all pieces together.
void JoinPieces(const std::vector<Outline>& pieces, std::size_t count, Outline& joined);

// The scan sweep's band for one blob: pixel columns [x0, x1) and rows
// [y0, y1), clipped to the frame, and its blend factor. Empty (alpha 0) when
// the sweep is off, the region has no width or height or the factor is 0.
struct SweepBand {
    std::int32_t x0 = 0;  // first column, frame pixels, inclusive
    std::int32_t y0 = 0;  // first row, inclusive
    std::int32_t x1 = 0;  // end column, exclusive
    std::int32_t y1 = 0;  // end row, exclusive
    float alpha = 0.0f;   // blend factor 0..1 (times the border colour's alpha)
};

// Band of the sweep over region for the blob with this id at the settings'
// time: a band two design pixels wide (times settings.sizeFactor) at
// HashPhase(time, sweepSpeed, id) of the way across (Horizontal: columns,
// Vertical: rows), the whole region in the other axis.
SweepBand ComputeSweepBand(const FrameBuffer& frame, const BoxRect& region, std::int32_t id,
                           const RenderSettings& settings, float strokeAlpha);

// Blends the sweep band in `color` (the blob's border colour) into every pixel whose centre
// passes inside(x, y) (pixel indices). inside is one of the shape, convex
// polygon or label-map tests; it is a template argument so that the per-pixel
// test is a direct call.
template <class InsideTest>
void ScanSweep(FrameBuffer& frame, const BoxRect& region, const InsideTest& inside, std::int32_t id,
               const RenderSettings& settings, const ColorRGBA& color, float strokeAlpha);

template <class InsideTest>
void ScanSweep(FrameBuffer& frame, const BoxRect& region, const InsideTest& inside, std::int32_t id,
               const RenderSettings& settings, const ColorRGBA& color, float strokeAlpha) {
    const SweepBand band = ComputeSweepBand(frame, region, id, settings, strokeAlpha);
    if (!(band.alpha > 0.0f)) return;
    const ColorRGBA& c = color;
    for (std::int32_t y = band.y0; y < band.y1; ++y) {
        for (std::int32_t x = band.x0; x < band.x1; ++x) {
            if (inside(x, y)) BlendPixel(frame, x, y, c.r, c.g, c.b, c.a, band.alpha);
        }
    }
}

}  // namespace vantrel
