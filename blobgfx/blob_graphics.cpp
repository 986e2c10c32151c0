// Blob graphics stage.
//
// Sections:
//   Shared helpers (pixel spans, hatch setup, inside tests)
//   Fills
//   Outline stroke, polygon test, scaling
//   Scan sweep band
//   Stage entry
#include "blobgfx/blob_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "blobgfx/box_shapes.h"
#include "blobgfx/marker_position.h"
#include "blobgfx/markers.h"
#include "blobgfx/polygon_spans.h"
#include "core/numeric.h"
#include "detect/label_lookup.h"
#include "raster/hash.h"

namespace vantrel {

namespace {

// ---------------------------------------------------------------- Shared helpers

constexpr float kBirthPopAlpha = 1.4f;  // newborn strokes this much more opaque
// Each use of the hash gets its own salt. With equal salts, the two draws made from one seed and
// blob id would have identical inputs, and the bracket jitter would be tied to the hatch offset.
constexpr std::uint32_t kSaltBracketJitter = 1;
constexpr std::uint32_t kSaltHatchOffset = 2;

// Columns [floor(lo), ceil(hi)) clipped to [0, limit).
struct Span {
    std::int32_t begin;  // inclusive
    std::int32_t end;    // exclusive
};
// Rounds outwards, so a pixel only partly covered by the interval is still visited and the
// caller's inside test decides on it. For example, lo = 2.3 and hi = 5.1 in a wide frame give
// begin 2 and end 6, which is columns 2 to 5. Rows are clipped with the same function, taking the
// frame height as the limit.
Span ClipSpan(float lo, float hi, std::int32_t limit) {
    return Span{TruncateToIndex(std::floor(lo), limit), TruncateToIndex(std::ceil(hi), limit)};
}

// Per-fill constants: the two hatch normals and the fill's blend factor.
struct HatchSetup {
    std::int32_t style;  // 1 Solid, 2 Hatch, 3 Cross-Hatch
    float spacing;       // pixels, at least 1
    float nx1, ny1;      // normal of the first line family
    float nx2, ny2;      // normal of the second family, at right angles
    float offset;        // pixels added to the projection
    float alpha;         // blend factor before coverage
};

// The normals are perpendicular to the lines they describe. At hatchAngle 0 the first normal is
// (0, 1), so the projection runs down the frame and the lines are horizontal; the second is (-1,
// 0), which gives the vertical lines of a cross-hatch. The trigonometry is done once per fill here
// rather than once per pixel.
HatchSetup MakeHatchSetup(std::int32_t fillStyle, float spacing, float hatchAngle,
                          float hatchOffset, float alpha) {
    const float t = hatchAngle * kPi / 180.0f;
    const float t2 = t + kPi / 2.0f;
    HatchSetup h;
    h.style = fillStyle;
    // Written as a positive comparison so that a NaN spacing also ends up as 1, as does zero or a
    // negative value.
    h.spacing = spacing >= 1.0f ? spacing : 1.0f;
    h.nx1 = -std::sin(t);
    h.ny1 = std::cos(t);
    h.nx2 = -std::sin(t2);
    h.ny2 = std::cos(t2);
    h.offset = hatchOffset;
    h.alpha = alpha;
    return h;
}

// Fill factor (fill opacity / 100, limited to 0..1) x strokeAlpha; 0 when
// nothing is to be filled.
float FillAlpha(std::int32_t fillStyle, float fillOpacity, float strokeAlpha) {
    // The negated comparison also catches a NaN strokeAlpha, which a plain <= 0 test would let
    // through.
    if (fillStyle <= kFillNone || !(strokeAlpha > 0.0f)) return 0.0f;
    // The fill follows the stroke's alpha, so birth pop, fade and overlay opacity reach it without
    // separate handling. A fillOpacity of 50 with a strokeAlpha of 0.8 gives 0.4.
    return Clamp01(fillOpacity / 100.0f) * strokeAlpha;
}

// General fill: visits each pixel of the clipped box and asks `inside` about it. The test receives
// pixel indices and adds the half-pixel itself where it needs the centre, while the hatch pattern
// is sampled at the centre here. Both spans must already be clipped to the frame, because no
// bounds are checked in the loop.
template <class InsideTest>
void FillPixels(FrameBuffer& frame, Span columns, Span rows, const HatchSetup& h,
                const ColorRGBA& color, const InsideTest& inside) {
    for (std::int32_t y = rows.begin; y < rows.end; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (std::int32_t x = columns.begin; x < columns.end; ++x) {
            if (!inside(x, y)) continue;
            const float px = static_cast<float>(x) + 0.5f;
            const float c =
                HatchCoverage(px, py, h.style, h.spacing, h.nx1, h.ny1, h.nx2, h.ny2, h.offset);
            if (c > 0.0f) BlendPixel(frame, x, y, color.r, color.g, color.b, color.a, c * h.alpha);
        }
    }
}

// FillPixels with the convex-polygon test, row by row: the inside columns of
// each row come from ConvexPolygonRowSpans (the same pixels as testing each).
void FillPolygonRows(FrameBuffer& frame, const Outline& outline, std::size_t n, Span columns,
                     Span rows, const HatchSetup& h, const ColorRGBA& color) {
    // Reused from row to row, so each row relies on ConvexPolygonRowSpans setting the count and
    // spans afresh.
    RowSpans spans;
    for (std::int32_t y = rows.begin; y < rows.end; ++y) {
        ConvexPolygonRowSpans(outline.xs.data(), outline.ys.data(), n, y, columns.begin,
                              columns.end, spans);
        const float py = static_cast<float>(y) + 0.5f;
        // The spans of a row must not overlap: a pixel listed twice would be blended twice and
        // come out more opaque than its neighbours.
        for (std::int32_t k = 0; k < spans.count; ++k) {
            for (std::int32_t x = spans.spans[k].begin; x < spans.spans[k].end; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float c =
                    HatchCoverage(px, py, h.style, h.spacing, h.nx1, h.ny1, h.nx2, h.ny2, h.offset);
                if (c > 0.0f)
                    BlendPixel(frame, x, y, color.r, color.g, color.b, color.a, c * h.alpha);
            }
        }
    }
}

// Inside tests on pixel indices (each tests the pixel centre or its cell).
struct ShapeInside {
    std::int32_t style;
    BoxRect rect;
    float cornerRadius;
    bool operator()(std::int32_t x, std::int32_t y) const {
        return PointInShape(style, rect, cornerRadius, static_cast<float>(x) + 0.5f,
                            static_cast<float>(y) + 0.5f);
    }
};

// Holds a pointer, not a copy, so the outline has to outlive the test and any scaling of it must
// be finished first. The callers build the test as a temporary for a single call.
struct PolygonInside {
    const Outline* outline;
    bool operator()(std::int32_t x, std::int32_t y) const {
        return PointInConvexPolygon(*outline, static_cast<float>(x) + 0.5f,
                                    static_cast<float>(y) + 0.5f);
    }
};

// Passes the raw pixel indices on, unlike the two tests above, because ownership is looked up in
// the label map instead of being computed from geometry. Both pointers are borrowed for the
// duration of the call.
struct LabelInside {
    const DetectionResult* detection;
    const Blob* blob;
    bool operator()(std::int32_t x, std::int32_t y) const {
        return LabelMapOwnsPixel(*detection, *blob, x, y);
    }
};

// Smallest and largest vertex coordinates of an outline.
BoxRect OutlineBounds(const Outline& outline) {
    BoxRect b;
    // The coordinate arrays are separate vectors, so the shorter one sets the number of usable
    // vertices and neither is read past its end. The other outline functions follow the same rule.
    const std::size_t n =
        outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
    if (n == 0) return b;
    // Seeded from vertex 0 rather than from zero; otherwise an outline far from the origin would
    // get bounds stretched back to it.
    b.left = b.right = outline.xs[0];
    b.top = b.bottom = outline.ys[0];
    for (std::size_t i = 1; i < n; ++i) {
        const float x = outline.xs[i], y = outline.ys[i];
        if (x < b.left) b.left = x;
        if (x > b.right) b.right = x;
        if (y < b.top) b.top = y;
        if (y > b.bottom) b.bottom = y;
    }
    return b;
}

}  // namespace

// ---------------------------------------------------------------- Fills

void FillBoxShape(FrameBuffer& frame, std::int32_t style, const BoxRect& rect, float cornerRadius,
                  std::int32_t fillStyle, const ColorRGBA& fillColor, float fillOpacity,
                  float spacing, float hatchAngle, float hatchOffset, float strokeAlpha) {
    if (!HasPixels(frame)) return;
    const float a = FillAlpha(fillStyle, fillOpacity, strokeAlpha);
    if (!(a > 0.0f)) return;
    // The rectangle only limits the scan. Which of these pixels are filled, for instance at
    // rounded corners, is decided by ShapeInside.
    const Span columns = ClipSpan(rect.left, rect.right, frame.width);
    const Span rows = ClipSpan(rect.top, rect.bottom, frame.height);
    const HatchSetup h = MakeHatchSetup(fillStyle, spacing, hatchAngle, hatchOffset, a);
    FillPixels(frame, columns, rows, h, fillColor, ShapeInside{style, rect, cornerRadius});
}

// Fills by one of two membership rules. With useLabelMap the outline supplies nothing but the scan
// bounds, and the blob's own cells decide, so concave shapes and several separate pieces work.
// Without it the outline must be convex, because the polygon tests assume that. Scaling an outline
// beforehand therefore changes the filled area in the polygon case, but only the scan bounds in
// the label map case.
void FillOutline(FrameBuffer& frame, const Outline& outline, bool useLabelMap,
                 const DetectionResult& detection, const Blob& blob, std::int32_t fillStyle,
                 const ColorRGBA& fillColor, float fillOpacity, float spacing, float hatchAngle,
                 float hatchOffset, float strokeAlpha) {
    if (!HasPixels(frame)) return;
    const float a = FillAlpha(fillStyle, fillOpacity, strokeAlpha);
    if (!(a > 0.0f)) return;
    // Fewer than three vertices enclose no area.
    if (outline.xs.size() < 3 || outline.ys.size() < 3) return;
    const BoxRect bounds = OutlineBounds(outline);
    const Span columns = ClipSpan(bounds.left, bounds.right, frame.width);
    const Span rows = ClipSpan(bounds.top, bounds.bottom, frame.height);
    const HatchSetup h = MakeHatchSetup(fillStyle, spacing, hatchAngle, hatchOffset, a);
    if (useLabelMap) {
        if (!LabelMapUsable(detection)) return;  // no pixel is inside
        FillPixels(frame, columns, rows, h, fillColor, LabelInside{&detection, &blob});
    } else {
        const std::size_t n =
            outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
        // Chooses between two routes to the same pixels: whole row spans where the outline
        // qualifies for them, otherwise a polygon test on every pixel of the bounds.
        if (PolygonSpansApplicable(outline.xs.data(), outline.ys.data(), n)) {
            FillPolygonRows(frame, outline, n, columns, rows, h, fillColor);
        } else {
            FillPixels(frame, columns, rows, h, fillColor, PolygonInside{&outline});
        }
    }
}

// ----------------------------------------------------------- Outline stroke, polygon test, scaling

void StrokeOutline(FrameBuffer& frame, const Outline& outline, float thickness,
                   const ColorRGBA& color, float opacity, float antsSpeed, float timeSeconds,
                   std::vector<PointF>& path, float sizeFactor) {
    const std::size_t n =
        outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
    if (n < 2 || !(thickness > 0.0f) || !(opacity > 0.0f)) return;
    // Exactly zero selects the solid stroke. Any other value, negative ones included, selects
    // moving dashes.
    if (antsSpeed != 0.0f) {
        // The path is the caller's storage. Clearing it keeps its capacity, so repeated strokes
        // seldom need to allocate.
        path.clear();
        path.reserve(n + 1);
        for (std::size_t i = 0; i < n; ++i) path.push_back({outline.xs[i], outline.ys[i]});
        // Repeats the first vertex so that the closing edge is part of the path; this is the extra
        // element reserved above.
        path.push_back({outline.xs[0], outline.ys[0]});
        // The last argument moves the dash pattern with time: a speed of 20 at 0.5 seconds gives
        // 10. Since it comes from absolute time and not from a running counter, a frame looks the
        // same whatever was rendered before it.
        StrokePolyline(frame, path, thickness, color, opacity, true, kAntsDash * sizeFactor,
                       kAntsGap * sizeFactor, antsSpeed * timeSeconds);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Wraps the last vertex to the first to close the outline: with n = 4, the edge from
        // vertex 3 goes to vertex 0.
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        DrawSegment(frame, outline.xs[i], outline.ys[i], outline.xs[j], outline.ys[j], thickness,
                    color, opacity);
    }
}

// The result is only meaningful for convex outlines. The joined contour of several pieces does not
// qualify, which is why DrawBlobGraphics uses LabelInside for it.
bool PointInConvexPolygon(const Outline& outline, float x, float y) {
    const std::size_t n =
        outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
    return PointInConvexVertices(outline.xs.data(), outline.ys.data(), n, x, y);
}

// Averages the vertices, not the enclosed area, so a stretch of outline with many vertices pulls
// the result towards itself. An outline without vertices yields the origin instead of dividing by
// zero.
PointF VertexMean(const Outline& outline) {
    const std::size_t n =
        outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
    if (n == 0) return {0.0f, 0.0f};
    float sumX = 0.0f, sumY = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        sumX += outline.xs[i];
        sumY += outline.ys[i];
    }
    return {sumX / static_cast<float>(n), sumY / static_cast<float>(n)};
}

// Scales in place about a centre chosen by the caller, which lets several outlines share one
// centre and keep their relative positions. With centre.x = 10 and factor 1.5, a vertex at x = 14
// moves to 16.
void ScaleOutlineAbout(Outline& outline, PointF centre, float factor) {
    const std::size_t n =
        outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
    for (std::size_t i = 0; i < n; ++i) {
        outline.xs[i] = (outline.xs[i] - centre.x) * factor + centre.x;
        outline.ys[i] = (outline.ys[i] - centre.y) * factor + centre.y;
    }
}

void ScaleOutline(Outline& outline, float factor) {
    const std::size_t n =
        outline.xs.size() < outline.ys.size() ? outline.xs.size() : outline.ys.size();
    if (n == 0) return;
    // The mean is taken once, before any vertex moves. Recomputing it during the loop would let
    // the centre drift.
    ScaleOutlineAbout(outline, VertexMean(outline), factor);
}

// Reads only the first `count` entries, because `pieces` is reused between blobs and its size need
// not match the current blob. With several pieces the result is a pool of vertices and not a
// polygon: the end of one piece and the start of the next are neighbours in the arrays without
// sharing an edge. It suits bounds, means and hulls, but must not be stroked.
void JoinPieces(const std::vector<Outline>& pieces, std::size_t count, Outline& joined) {
    if (count == 1) {
        joined.xs = pieces[0].xs;
        joined.ys = pieces[0].ys;
        return;
    }
    joined.xs.clear();
    joined.ys.clear();
    for (std::size_t i = 0; i < count; ++i) {
        joined.xs.insert(joined.xs.end(), pieces[i].xs.begin(), pieces[i].xs.end());
        joined.ys.insert(joined.ys.end(), pieces[i].ys.begin(), pieces[i].ys.end());
    }
}

// ---------------------------------------------------------------- Scan sweep band

SweepBand ComputeSweepBand(const FrameBuffer& frame, const BoxRect& region, std::int32_t id,
                           const RenderSettings& settings, float strokeAlpha) {
    // Every early return below hands back this default band unchanged.
    SweepBand band;
    if (settings.scanSweep == kSweepOff || !HasPixels(frame)) return band;
    // The blob id goes into the phase so that blobs need not sweep in step. Below, p serves as the
    // fraction of the region already crossed.
    const float p =
        HashPhase(settings.timeSeconds, settings.sweepSpeed, static_cast<std::uint32_t>(id));
    const float a = Clamp01(settings.sweepBrightness / 100.0f) * strokeAlpha;
    const float w = region.right - region.left, h = region.bottom - region.top;
    if (!(w > 0.0f) || !(h > 0.0f) || !(a > 0.0f)) return band;
    Span columns, rows;
    if (settings.scanSweep == kSweepHorizontal) {
        // The band reaches sizeFactor to either side of the sweep position. With left = 100, w =
        // 200 and p = 0.25 the centre is 150, and a sizeFactor of 1 covers columns 149 and 150.
        // Near the region's edges the band can extend slightly beyond it, as it is clipped to the
        // frame only.
        const float sx = region.left + w * p;
        columns = ClipSpan(sx - settings.sizeFactor, sx + settings.sizeFactor, frame.width);
        rows = ClipSpan(region.top, region.bottom, frame.height);
    } else {
        // Any mode other than off and horizontal lands here and moves the band down the region.
        const float sy = region.top + h * p;
        rows = ClipSpan(sy - settings.sizeFactor, sy + settings.sizeFactor, frame.height);
        columns = ClipSpan(region.left, region.right, frame.width);
    }
    band.x0 = columns.begin;
    band.x1 = columns.end;
    band.y0 = rows.begin;
    band.y1 = rows.end;
    band.alpha = a;
    return band;
}

// ---------------------------------------------------------------- Stage entry

void DrawBlobGraphics(FrameBuffer& frame, const DetectionResult& result,
                      const RenderSettings& settings) {
    if (!HasPixels(frame)) return;
    const float overlay = Clamp01(settings.overlayOpacity / 100.0f);
    if (!(overlay > 0.0f)) return;
    if (!settings.enableBoxes && !settings.enableMarkers) return;

    // Per-call values.
    const std::int32_t style =
        std::clamp<std::int32_t>(settings.shapeStyle, kShapeRectangle, kShapeConvexHull);
    // Clamping turns an out-of-range setting into the nearest valid style, so the code below needs
    // no handling for unknown values.
    const std::int32_t fill =
        std::clamp<std::int32_t>(settings.fillStyle, kFillNone, kFillCrossHatch);
    const std::int32_t marker =
        std::clamp<std::int32_t>(settings.markerType, kMarkerDot, kMarkerCrosshair);
    // Overlay opacity is folded in here and so reaches fills, strokes and sweeps through
    // strokeAlpha. Markers do not use boxAlpha and multiply by overlay themselves.
    const float boxAlpha = Clamp01(settings.boxOpacity / 100.0f) * overlay;
    const float spacing = settings.hatchSpacing >= 1.0f ? settings.hatchSpacing : 1.0f;
    const float popped = kBirthPopAlpha * boxAlpha;
    // Capped so that the boost cannot exceed full opacity: a boxAlpha of 0.6 becomes 0.84, while
    // 0.8 would give 1.12 and is held at 1.
    const float popAlpha = popped < 1.0f ? popped : 1.0f;
    // A box opacity of zero skips the box work but leaves the markers, which are drawn
    // independently of it.
    const bool drawBoxes = settings.enableBoxes && boxAlpha > 0.0f;
    const float thickness = settings.borderThickness;

    // Work storage, reused for every blob.
    OutlineScratch scratch;
    std::vector<Outline> pieces;  // a blob's outlines, one per piece of its cells
    Outline contour;              // the one outline, or every piece's vertices together
    Outline hull;
    std::vector<PointF> path;

    for (const Blob& blob : result.blobs) {
        // Empty or inverted boxes are skipped entirely, marker included.
        if (!(blob.x0 < blob.x1 && blob.y0 < blob.y1)) continue;
        const bool pop = IsBirthPop(blob, settings);
        const float fade = Clamp01(blob.opacity);
        // The fade is applied after the cap, so a blob that is fading in still starts faint while
        // it pops: popAlpha 1 with an opacity of 0.5 gives 0.5.
        const float strokeAlpha = (pop ? popAlpha : boxAlpha) * fade;
        const std::uint32_t id = static_cast<std::uint32_t>(blob.id);
        const ColorRGBA border = BlobColor(blob, settings.borderColor, settings);
        const ColorRGBA fillColor = BlobColor(blob, settings.fillColor, settings);

        if (drawBoxes) {
            // Depends only on the seed, the id and the spacing, so a blob that keeps its id keeps
            // its hatch position from frame to frame.
            const float hatchOffset =
                HashSigned(settings.randomSeed, id, kSaltHatchOffset) * spacing;
            // A per-blob copy, so that the rectangle fallback below does not carry over to the
            // following blobs.
            std::int32_t boxStyle = style;
            bool outlined = false;
            std::size_t pieceCount = 0;
            // A lost track's coasting box has no cells to trace.
            if ((style == kShapeContour || style == kShapeConvexHull) && blob.lost == 0) {
                pieceCount =
                    BuildBlobOutlines(result, blob, settings.cornerRadius, scratch, pieces);
                if (pieceCount > 0) {
                    outlined = true;
                    JoinPieces(pieces, pieceCount, contour);
                } else {
                    boxStyle = kShapeRectangle;  // for this blob only
                }
            }
            if (outlined && style == kShapeConvexHull) {
                // Built from the vertices of all pieces, so a blob in several parts gets a single
                // hull around them. The hull also spans gaps that hold no cells of the blob, hence
                // the polygon test for its fill and sweep.
                ConvexHull(contour, hull, scratch.hullOrder);
                // Scaling comes before the fill, stroke and sweep so that all three see the same
                // enlarged hull.
                if (pop) ScaleOutline(hull, kBirthPopScale);
                FillOutline(frame, hull, false, result, blob, fill, fillColor,
                            settings.fillOpacity, spacing, settings.hatchAngle, hatchOffset,
                            strokeAlpha);
                StrokeOutline(frame, hull, thickness, border, strokeAlpha, settings.antsSpeed,
                              settings.timeSeconds, path, settings.sizeFactor);
                ScanSweep(frame, OutlineBounds(hull), PolygonInside{&hull}, blob.id, settings,
                          border, strokeAlpha);
            } else if (outlined && pieceCount > 1) {
                // The fill and the sweep take the cells inside all pieces' bounds
                // once; each piece has its own stroke, scaled about the blob's
                // common centre when it pops.
                if (pop) {
                    // Taken from the joined vertices before anything is scaled. Separate centres
                    // would make each piece grow in place and change the gaps between them out of
                    // proportion.
                    const PointF centre = VertexMean(contour);
                    for (std::size_t i = 0; i < pieceCount; ++i) {
                        ScaleOutlineAbout(pieces[i], centre, kBirthPopScale);
                    }
                    // The joined contour gets the same scaling as the pieces, because its bounds
                    // limit the fill and the sweep.
                    ScaleOutlineAbout(contour, centre, kBirthPopScale);
                }
                FillOutline(frame, contour, true, result, blob, fill, fillColor,
                            settings.fillOpacity, spacing, settings.hatchAngle, hatchOffset,
                            strokeAlpha);
                // Stroked piece by piece, since a stroke along the joined contour would draw lines
                // from one piece to the next.
                for (std::size_t i = 0; i < pieceCount; ++i) {
                    StrokeOutline(frame, pieces[i], thickness, border, strokeAlpha,
                                  settings.antsSpeed, settings.timeSeconds, path,
                                  settings.sizeFactor);
                }
                ScanSweep(frame, OutlineBounds(contour), LabelInside{&result, &blob}, blob.id,
                          settings, border, strokeAlpha);
            } else if (outlined) {
                // With one piece, the contour is a copy of it and its own vertex mean is the
                // blob's common centre, so the simpler scaling is enough.
                if (pop) ScaleOutline(contour, kBirthPopScale);
                FillOutline(frame, contour, true, result, blob, fill, fillColor,
                            settings.fillOpacity, spacing, settings.hatchAngle, hatchOffset,
                            strokeAlpha);
                StrokeOutline(frame, contour, thickness, border, strokeAlpha, settings.antsSpeed,
                              settings.timeSeconds, path, settings.sizeFactor);
                ScanSweep(frame, OutlineBounds(contour), LabelInside{&result, &blob}, blob.id,
                          settings, border, strokeAlpha);
            } else {
                const BoxRect rect = ComputeBoxRect(blob, settings, true);
                // Nothing is drawn for a rectangle without area.
                if (rect.right > rect.left && rect.bottom > rect.top) {
                    const float jitter = HashSigned(settings.randomSeed, id, kSaltBracketJitter);
                    // Fill, stroke and sweep are drawn in this order in every branch, so the
                    // border lies over the fill and the sweep comes last. The same rect and
                    // boxStyle go to all three to keep their shapes aligned.
                    FillBoxShape(frame, boxStyle, rect, settings.cornerRadius, fill,
                                 fillColor, settings.fillOpacity, spacing,
                                 settings.hatchAngle, hatchOffset, strokeAlpha);
                    StrokeBoxShape(frame, boxStyle, rect, thickness, settings.cornerRadius,
                                   settings.bracketLength, border, strokeAlpha, jitter,
                                   settings.antsSpeed, settings.timeSeconds, settings.bracketSpin,
                                   path, settings.sizeFactor);
                    ScanSweep(frame, rect, ShapeInside{boxStyle, rect, settings.cornerRadius},
                              blob.id, settings, border, strokeAlpha);
                }
            }
        }
        // Drawn after the blob's box so that the marker stays on top of it. Blobs are finished one
        // at a time, so a later blob's box can still cover an earlier blob's marker.
        if (settings.enableMarkers) {
            const MarkerPoint at = MarkerPosition(result, blob, settings.markerAt);
            // The marker fades with its blob but takes neither the birth pop's extra opacity nor
            // the box opacity.
            DrawMarker(frame, at.x, at.y, marker,
                       BlobColor(blob, settings.markerColor, settings), settings.markerSize,
                       settings.markerLineThickness, overlay * fade);
        }
    }
}

}  // namespace vantrel
