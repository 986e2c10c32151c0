#include "blobgfx/blob_graphics.h"

#include <gtest/gtest.h>

#include <vector>

#include "blobgfx/box_shapes.h"
#include "blobgfx/markers.h"
#include "blobgfx/outlines.h"
#include "raster/hash.h"
#include "raster/primitives.h"
#include "tests/blobgfx/outline_fixtures.h"
#include "tests/support/blob_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::BlobFromMap;
using test::BoxBlob;
using test::MakeFrame;
using test::MapFromRows;
using test::OwnedFrame;

DetectionResult OneBlob(const Blob& b) {
    return test::ResultWith({b});
}

// Plain settings: white Rectangle strokes of thickness 1, no fill, no marker.
RenderSettings Plain() {
    RenderSettings s;
    s.borderThickness = 1.0f;
    return s;
}

OwnedFrame Draw(const DetectionResult& d, const RenderSettings& s, int w = 64, int h = 48) {
    OwnedFrame f = MakeFrame(w, h, 255, 0, 0, 0);
    DrawBlobGraphics(f.view, d, s);
    return f;
}

int Red(OwnedFrame& f, int x, int y) {
    return f.Pixel(x, y)[kRed];
}

int Changed(OwnedFrame f) {
    int n = 0;
    for (int y = 0; y < f.view.height; ++y)
        for (int x = 0; x < f.view.width; ++x) n += f.Pixel(x, y)[kRed] != 0;
    return n;
}

TEST(DrawBlobGraphics, OverlayOpacityZeroDrawsNothing) {
    RenderSettings s = Plain();
    s.enableMarkers = true;
    s.fillStyle = kFillSolid;
    s.scanSweep = kSweepHorizontal;
    s.overlayOpacity = 0.0f;
    EXPECT_EQ(Changed(Draw(OneBlob(BoxBlob(0, 10, 10, 30, 30)), s)), 0);
    s.overlayOpacity = __builtin_nanf("");
    EXPECT_EQ(Changed(Draw(OneBlob(BoxBlob(0, 10, 10, 30, 30)), s)), 0);
}

TEST(DrawBlobGraphics, BoxOpacityZeroStillDrawsMarkersAtOverlayOpacity) {
    RenderSettings s = Plain();
    s.boxOpacity = 0.0f;
    s.enableMarkers = true;
    s.markerSize = 3.0f;
    s.overlayOpacity = 50.0f;
    s.fillStyle = kFillSolid;
    const DetectionResult d = OneBlob(BoxBlob(0, 10, 10, 30, 30));
    OwnedFrame f = Draw(d, s);
    OwnedFrame expected = MakeFrame(64, 48, 255, 0, 0, 0);
    DrawMarker(expected.view, 20, 20, kMarkerDot, s.markerColor, 3, 2, 0.5f);
    EXPECT_EQ(f.pixels, expected.pixels);

    s.boxOpacity = 100.0f;
    s.enableBoxes = false;  // markers alone
    EXPECT_EQ(Draw(d, s).pixels, expected.pixels);
}

TEST(DrawBlobGraphics, BirthPopEnlargesAndBrightensNewbornBoxes) {
    RenderSettings s = Plain();
    s.birthPop = true;
    s.boxOpacity = 50.0f;
    Blob b = BoxBlob(0, 20, 20, 40, 30);  // popped: (17, 18.5)-(43, 31.5)
    b.newborn = 1;
    OwnedFrame f = Draw(OneBlob(b), s);
    EXPECT_EQ(Red(f, 17, 25), 178);  // 0.7 x 255, left band of the enlarged box
    EXPECT_EQ(Red(f, 20, 25), 0);
    s.boxOpacity = 80.0f;  // 1.4 x 0.8 is limited to 1
    OwnedFrame bright = Draw(OneBlob(b), s);
    EXPECT_EQ(Red(bright, 17, 25), 255);
    b.newborn = 0;
    OwnedFrame plain = Draw(OneBlob(b), s);
    EXPECT_EQ(Red(plain, 20, 25), 204);  // 0.8 x 255, unpopped box
}

TEST(DrawBlobGraphics, EmptyBoxesAndEmptyRectangles) {
    RenderSettings s = Plain();
    s.enableMarkers = true;
    EXPECT_EQ(Changed(Draw(OneBlob(BoxBlob(0, 10, 10, 10, 30)), s)), 0);  // no box, no marker
    s.boxPadding = -20.0f;  // rectangle of zero size: marker only
    s.fillStyle = kFillSolid;
    s.scanSweep = kSweepHorizontal;
    OwnedFrame f = Draw(OneBlob(BoxBlob(0, 10, 10, 30, 30)), s);
    OwnedFrame expected = MakeFrame(64, 48, 255, 0, 0, 0);
    DrawMarker(expected.view, 20, 20, kMarkerDot, s.markerColor, s.markerSize, 2, 1);
    EXPECT_EQ(f.pixels, expected.pixels);
}

TEST(FillBoxShape, SolidFillBlendsEveryInsidePixelAtFillOpacity) {
    OwnedFrame f = MakeFrame(32, 32, 255, 0, 0, 0);
    const ColorRGBA white{1, 1, 1, 1};
    FillBoxShape(f.view, kShapeRectangle, BoxRect{4, 4, 12.5f, 10}, 0, kFillSolid, white, 50, 6, 45,
                 0, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            // Column 12 is scanned but its centre 12.5 is not left of the right edge.
            ASSERT_EQ(Red(f, x, y), (x >= 4 && x < 12 && y >= 4 && y < 10) ? 127 : 0)
                << x << "," << y;

    OwnedFrame e = MakeFrame(32, 32, 255, 0, 0, 0);
    FillBoxShape(e.view, kShapeEllipse, BoxRect{0, 0, 20, 20}, 0, kFillSolid, white, 100, 6, 0, 0,
                 0.5f);
    EXPECT_EQ(Red(e, 10, 10), 127);
    EXPECT_EQ(Red(e, 0, 0), 0);  // outside the ellipse
    FillBoxShape(e.view, kShapeEllipse, BoxRect{0, 0, 20, 20}, 0, kFillNone, white, 100, 6, 0, 0,
                 1);
    EXPECT_EQ(Red(e, 10, 10), 127);
}

TEST(FillBoxShape, HatchAngleZeroIsHorizontalAndNinetyVertical) {
    const ColorRGBA white{1, 1, 1, 1};
    OwnedFrame h = MakeFrame(32, 32, 255, 0, 0, 0);
    FillBoxShape(h.view, kShapeRectangle, BoxRect{0, 0, 32, 32}, 0, kFillHatch, white, 100, 6, 0,
                 0.5f, 1);
    OwnedFrame v = MakeFrame(32, 32, 255, 0, 0, 0);
    FillBoxShape(v.view, kShapeRectangle, BoxRect{0, 0, 32, 32}, 0, kFillHatch, white, 100, 6, 90,
                 0.5f, 1);
    for (int i = 0; i < 32; ++i) {
        // Angle 0: normal (0, 1), lines on rows 5, 11, ...; angle 90: normal (-1, 0).
        EXPECT_EQ(Red(h, 7, i), i % 6 == 5 ? 255 : 0) << i;
        for (int j = 0; j < 32; ++j) {
            ASSERT_EQ(Red(h, j, i), Red(h, 0, i));  // constant along each row
            // Along each column up to single-precision cos(90 degrees) != 0.
            ASSERT_NEAR(Red(v, i, j), Red(v, i, 0), 1);
        }
    }
    EXPECT_GT(Changed(v), 0);
    EXPECT_LT(Changed(v), 32 * 32 / 2);

    OwnedFrame x = MakeFrame(32, 32, 255, 0, 0, 0);
    FillBoxShape(x.view, kShapeRectangle, BoxRect{0, 0, 32, 32}, 0, kFillCrossHatch, white, 100, 6,
                 45, 0, 1);
    int symmetric = 0;  // diamond grid: mirror-symmetric about the diagonal
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) symmetric += Red(x, i, j) == Red(x, j, i);
    EXPECT_GT(symmetric, 32 * 32 * 9 / 10);
    EXPECT_GT(Changed(x), Changed(v));
}

TEST(DrawBlobGraphics, HatchOffsetFollowsTheSeedPerBlob) {
    // Two equal boxes 12 pixels apart (twice the spacing): with seed 0 their
    // hatch is identical; with a seed each blob's lines move on their own.
    RenderSettings s = Plain();
    s.borderThickness = 0.0f;
    s.fillStyle = kFillHatch;
    s.hatchAngle = 0.0f;
    s.hatchSpacing = 6.0f;
    DetectionResult d;
    d.blobs.push_back(BoxBlob(0, 0, 0, 20, 24));
    d.blobs.push_back(BoxBlob(1, 30, 12, 50, 36));
    auto sameRows = [](OwnedFrame f) {
        for (int y = 0; y < 24; ++y)
            if (f.Pixel(5, y)[kRed] != f.Pixel(35, y + 12)[kRed]) return false;
        return true;
    };
    EXPECT_TRUE(sameRows(Draw(d, s)));
    s.randomSeed = 7;
    ASSERT_NE(HashSigned(7, 0, 2), HashSigned(7, 1, 2));
    EXPECT_FALSE(sameRows(Draw(d, s)));
    const OwnedFrame again = Draw(d, s);
    EXPECT_EQ(Draw(d, s).pixels, again.pixels);  // the same in every frame
}

TEST(DrawBlobGraphics, BracketJitterFollowsTheSeed) {
    RenderSettings s = Plain();
    s.shapeStyle = kShapeBrackets;
    s.bracketLength = 6.0f;
    s.cornerRadius = 0.0f;
    const DetectionResult d = OneBlob(BoxBlob(3, 10, 10, 40, 40));
    OwnedFrame plain = Draw(d, s);
    s.randomSeed = 11;
    const float jitter = HashSigned(11, 3, 1);
    ASSERT_NE(jitter, 0.0f);
    OwnedFrame expected = MakeFrame(64, 48, 255, 0, 0, 0);
    StrokeBrackets(expected.view, BoxRect{10, 10, 40, 40}, 1, 0, 6, s.borderColor, 1, false,
                   jitter);
    OwnedFrame jittered = Draw(d, s);
    EXPECT_EQ(jittered.pixels, expected.pixels);
    EXPECT_NE(jittered.pixels, plain.pixels);
}

TEST(DrawBlobGraphics, ScanSweepBandAtPhaseHalf) {
    // Find an id whose fixed phase offset o lies in [0.25, 0.5): then 0.5 - o
    // is exact and the phase at time 0.5 - o (one sweep per second) is 0.5.
    std::int32_t id = 0;
    while (HashPhase(0, 0, static_cast<std::uint32_t>(id)) < 0.25f) ++id;
    const float offset = HashPhase(0, 0, static_cast<std::uint32_t>(id));
    RenderSettings s = Plain();
    s.borderThickness = 0.0f;  // sweep only
    s.scanSweep = kSweepHorizontal;
    s.sweepSpeed = 1.0f;
    s.sweepBrightness = 100.0f;
    s.timeSeconds = 0.5f - offset;
    ASSERT_EQ(HashPhase(s.timeSeconds, 1.0f, static_cast<std::uint32_t>(id)), 0.5f);
    OwnedFrame f = Draw(OneBlob(BoxBlob(id, 0, 0, 100, 50)), s, 120, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(Red(f, x, y), ((x == 49 || x == 50) && y < 50) ? 255 : 0) << x << "," << y;

    s.scanSweep = kSweepVertical;  // rows 24 and 25
    OwnedFrame v = Draw(OneBlob(BoxBlob(id, 0, 0, 100, 50)), s, 120, 60);
    EXPECT_EQ(Red(v, 70, 24), 255);
    EXPECT_EQ(Red(v, 70, 25), 255);
    EXPECT_EQ(Red(v, 70, 26), 0);
    EXPECT_EQ(Red(v, 100, 24), 0);
    s.sweepBrightness = 0.0f;
    EXPECT_EQ(Changed(Draw(OneBlob(BoxBlob(id, 0, 0, 100, 50)), s, 120, 60)), 0);
}

TEST(DrawBlobGraphics, ThinContourFallsBackToRectangle) {
    std::vector<std::string> rows(12, std::string(16, '.'));
    for (int r = 2; r < 10; ++r) rows[r].replace(3, 2, "aa");
    DetectionResult d = MapFromRows(rows, 3);
    d.blobs.push_back(BlobFromMap(d, 0));
    RenderSettings s = Plain();
    s.fillStyle = kFillSolid;
    const OwnedFrame rect = Draw(d, s);
    for (std::int32_t style : {kShapeContour, kShapeConvexHull}) {
        s.shapeStyle = style;
        EXPECT_EQ(Draw(d, s).pixels, rect.pixels) << style;
    }
}

TEST(DrawBlobGraphics, HullFillsTheLNotchAndContourDoesNot) {
    const std::vector<std::string> rows = {
        "..........", ".aaa......", ".aaa......", ".aaa......", ".aaa......",
        ".aaaaaaaa.", ".aaaaaaaa.", ".aaaaaaaa.", "..........",
    };
    DetectionResult d = MapFromRows(rows, 4);
    d.blobs.push_back(BlobFromMap(d, 0));
    RenderSettings s = Plain();
    s.borderThickness = 0.0f;
    s.cornerRadius = 0.0f;
    s.fillStyle = kFillSolid;
    s.fillOpacity = 100.0f;
    s.shapeStyle = kShapeContour;
    OwnedFrame contour = Draw(d, s);
    s.shapeStyle = kShapeConvexHull;
    OwnedFrame hull = Draw(d, s);
    // (20, 14) lies in the notch (cell (5, 3)) but inside the hull's diagonal.
    EXPECT_EQ(Red(contour, 20, 14), 0);
    EXPECT_EQ(Red(hull, 20, 14), 255);
    EXPECT_EQ(Red(contour, 8, 26), 255);  // both fill the blob's own cells
    EXPECT_EQ(Red(hull, 8, 26), 255);
    EXPECT_EQ(Red(hull, 36, 6), 0);  // beyond the diagonal
}

// A blob merged from two squares: every piece is outlined and stroked, and
// the hull spans both; without the merged mark only the first piece would be.
TEST(DrawBlobGraphics, MergedBlobOutlinesEveryPiece) {
    const std::vector<std::string> rows = {
        "..............", ".aaaa....aaaa.", ".aaaa....aaaa.", ".aaaa....aaaa.",
        ".aaaa....aaaa.", "..............",
    };
    DetectionResult d = MapFromRows(rows, 4);
    d.blobs.push_back(BlobFromMap(d, 0));
    d.blobs[0].merged = 1;
    OutlineScratch scratch;
    std::vector<Outline> pieces;
    ASSERT_EQ(BuildBlobOutlines(d, d.blobs[0], 0.0f, scratch, pieces), 2u);
    EXPECT_EQ(pieces[0].xs[0], 6.0f);  // cell (1, 1): the left square first
    EXPECT_EQ(pieces[1].xs[0], 38.0f);  // cell (9, 1)

    RenderSettings s = Plain();
    s.cornerRadius = 0.0f;
    for (std::int32_t style : {kShapeContour, kShapeConvexHull}) {
        s.shapeStyle = style;
        OwnedFrame f = Draw(d, s);
        EXPECT_GT(Red(f, 6, 12), 0) << style;   // left square's left side
        EXPECT_GT(Red(f, 50, 12), 0) << style;  // right square's right side
        // The gap between the squares: only the hull's top edge crosses it.
        EXPECT_EQ(Red(f, 28, 6) > 0, style == kShapeConvexHull) << style;
        EXPECT_EQ(Red(f, 28, 12), 0) << style;
    }
}

TEST(DrawBlobGraphics, LaterBlobsPaintOverEarlierOnes) {
    // White solid fills, red strokes: where the boxes overlap, the second
    // blob's fill covers the first one's stroke and its own stroke lies on top.
    RenderSettings s = Plain();
    s.fillStyle = kFillSolid;
    s.fillOpacity = 100.0f;
    s.fillColor = ColorRGBA{1, 1, 1, 1};
    s.borderColor = ColorRGBA{1, 0, 0, 1};
    DetectionResult d;
    d.blobs.push_back(BoxBlob(0, 0, 0, 20, 20));
    d.blobs.push_back(BoxBlob(1, 10, 10, 30, 30));
    OwnedFrame f = MakeFrame(40, 40, 255, 0, 0, 0);
    DrawBlobGraphics(f.view, d, s);
    EXPECT_EQ(f.Pixel(10, 15)[kGreen], 0);    // second blob's left band
    EXPECT_EQ(f.Pixel(19, 15)[kGreen], 255);  // first blob's right band, filled over
    EXPECT_EQ(f.Pixel(5, 19)[kGreen], 0);     // first blob's bottom band outside the second
}

TEST(PointInConvexPolygon, BothWindingsAndBoundary) {
    Outline tri;
    tri.xs = {0, 10, 0};
    tri.ys = {0, 0, 10};
    Outline rev;
    rev.xs = {0, 10, 0};
    rev.ys = {10, 0, 0};
    for (const Outline* o : {&tri, &rev}) {
        EXPECT_TRUE(PointInConvexPolygon(*o, 2, 2));
        EXPECT_TRUE(PointInConvexPolygon(*o, 5, 5));  // on the hypotenuse
        EXPECT_TRUE(PointInConvexPolygon(*o, 0, 0));
        EXPECT_FALSE(PointInConvexPolygon(*o, 6, 6));
        EXPECT_FALSE(PointInConvexPolygon(*o, -0.1f, 3));
    }
    EXPECT_TRUE(PointInConvexPolygon(Outline{}, 100, 100));
}

TEST(ScaleOutline, ScalesAboutTheVertexMean) {
    Outline o;
    o.xs = {0, 4, 4, 0};
    o.ys = {0, 0, 2, 2};
    ScaleOutline(o, 1.5f);
    EXPECT_EQ(o.xs, (std::vector<float>{-1, 5, 5, -1}));
    EXPECT_EQ(o.ys, (std::vector<float>{-0.5f, -0.5f, 2.5f, 2.5f}));
    Outline empty;
    ScaleOutline(empty, 2.0f);
    EXPECT_TRUE(empty.xs.empty());
}

TEST(StrokeOutline, SegmentsOrOneDashedClosedPath) {
    Outline o;
    o.xs = {4, 20, 20};
    o.ys = {4, 4, 20};
    const ColorRGBA white{1, 1, 1, 1};
    OwnedFrame f = MakeFrame(32, 32, 255, 0, 0, 0);
    std::vector<PointF> path;
    StrokeOutline(f.view, o, 2, white, 1, 0, 0, path);
    OwnedFrame e = MakeFrame(32, 32, 255, 0, 0, 0);
    DrawSegment(e.view, 4, 4, 20, 4, 2, white, 1);
    DrawSegment(e.view, 20, 4, 20, 20, 2, white, 1);
    DrawSegment(e.view, 20, 20, 4, 4, 2, white, 1);
    EXPECT_EQ(f.pixels, e.pixels);

    OwnedFrame a = MakeFrame(32, 32, 255, 0, 0, 0);
    StrokeOutline(a.view, o, 2, white, 1, 10, 0.5f, path);
    OwnedFrame ea = MakeFrame(32, 32, 255, 0, 0, 0);
    StrokePolyline(ea.view, {{4, 4}, {20, 4}, {20, 20}, {4, 4}}, 2, white, 1, true, 6, 4, 5);
    EXPECT_EQ(a.pixels, ea.pixels);

    Outline one;
    one.xs = {3};
    one.ys = {3};
    OwnedFrame n = MakeFrame(8, 8, 255, 0, 0, 0);
    StrokeOutline(n.view, one, 2, white, 1, 0, 0, path);
    EXPECT_EQ(Changed(n), 0);
}

}  // namespace
}  // namespace vantrel
