/*
 * Checks the outline strokes, point paths and inside tests of the box shapes against pixels and
 * coordinates worked out by hand. The stroke tests set up a Stroke, draw it into a fresh black
 * frame, and compare that with a formula per pixel or with a second frame built from the raster
 * primitives StrokeArc, DrawSegment and StrokePolyline. Those comparisons are exact, so a change
 * in blending, rounding or clamping inside StrokeBoxShape shows up as a failure. The path tests
 * check point counts, end points and rotation, and the last tests check which points count as
 * inside each style.
 */
#include "blobgfx/box_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

const ColorRGBA kWhite{1, 1, 1, 1};
// 40 wide and 20 high with its centre at (30, 20). Expected values below are derived from these
// numbers, such as the arm limit of 10 (half the height) and the rotation centre, so changing the
// box means reworking them.
const BoxRect kBox{10, 10, 50, 30};

// Strokes into a fresh black 64 x 44 frame.
struct Stroke {
    std::int32_t style = kShapeRectangle;
    BoxRect rect = kBox;
    float thickness = 2.0f;
    float cornerRadius = 0.0f;
    // Longer than kBox allows: where a test leaves this default, bracket arms come out at 10, half
    // the box height.
    float bracketLength = 16.0f;
    float opacity = 1.0f;
    float jitter = 0.0f;
    float antsSpeed = 0.0f;
    float time = 0.0f;
    float spin = 0.0f;

    OwnedFrame Draw() const {
        OwnedFrame f = MakeFrame(64, 44, 255, 0, 0, 0);
        // A new point list for each call, so nothing carries over from one Draw() to the next.
        std::vector<PointF> path;
        StrokeBoxShape(f.view, style, rect, thickness, cornerRadius, bracketLength, kWhite, opacity,
                       jitter, antsSpeed, time, spin, path);
        return f;
    }
};

OwnedFrame Blank() {
    return MakeFrame(64, 44, 255, 0, 0, 0);
}

int Red(OwnedFrame& f, int x, int y) {
    return f.Pixel(x, y)[kRed];
}

// Takes the frame by value so that the temporary returned by Draw() can be passed in, since Red
// needs a non-const reference. Looking at red alone is enough because the strokes are white on
// black.
int ChangedPixels(OwnedFrame f) {
    int n = 0;
    for (int y = 0; y < f.view.height; ++y)
        for (int x = 0; x < f.view.width; ++x) n += Red(f, x, y) != 0;
    return n;
}

// Each side is a separate band blended on its own, so a corner pixel is covered twice. At opacity
// 0.5 one band gives 127 and a second moves that halfway on to 255, which gives 191.
TEST(StrokeBoxShape, RectangleBandsAtThicknessThreeBlendCornersTwice) {
    Stroke s;
    s.thickness = 3.0f;
    s.opacity = 0.5f;
    OwnedFrame f = s.Draw();
    for (int y = 0; y < 44; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inBox = x >= 10 && x < 50 && y >= 10 && y < 30;
            // Counts the bands over this pixel: rows 10 to 12 and 27 to 29, columns 10 to 12 and
            // 47 to 49. Pixel (10, 10) lies in the top and left bands and counts 2, while (30, 10)
            // counts 1.
            const int bands = inBox ? (y <= 12) + (y >= 27) + (x <= 12) + (x >= 47) : 0;
            const int expected = bands == 0 ? 0 : (bands == 1 ? 127 : 191);
            ASSERT_EQ(Red(f, x, y), expected) << x << "," << y;
        }
    }
}

TEST(StrokeBoxShape, RoundedWithRadiusZeroIsTheRectangle) {
    Stroke rect;
    rect.thickness = 3.0f;
    // Half opacity makes the doubled corners visible, so the rounded style must match the overlap
    // of the bands too, not just their outline.
    rect.opacity = 0.5f;
    Stroke rounded = rect;
    rounded.style = kShapeRounded;
    for (float radius : {0.0f, -4.0f}) {
        rounded.cornerRadius = radius;
        EXPECT_EQ(rounded.Draw().pixels, rect.Draw().pixels) << radius;
    }
}

TEST(StrokeBoxShape, RoundedSquareWithHalfSideRadiusIsACircle) {
    Stroke rounded;
    rounded.style = kShapeRounded;
    rounded.rect = BoxRect{10, 10, 30, 30};
    rounded.cornerRadius = 25.0f;  // limited to 10
    OwnedFrame expected = Blank();
    // With the radius limited to half of the 20-pixel side, the straight parts shrink to nothing
    // and the four quarter arcs share the centre (20, 20).
    StrokeArc(expected.view, 20, 20, 10, 10, 180, 270, 2, kWhite, 1);
    StrokeArc(expected.view, 20, 20, 10, 10, 270, 360, 2, kWhite, 1);
    StrokeArc(expected.view, 20, 20, 10, 10, 0, 90, 2, kWhite, 1);
    StrokeArc(expected.view, 20, 20, 10, 10, 90, 180, 2, kWhite, 1);
    EXPECT_EQ(rounded.Draw().pixels, expected.pixels);
}

// Bracket arms run from each corner along the box edges towards the inside, crop mark arms run the
// same distance away from the box. The first bracket arm goes from (10, 10) to (15, 10), its crop
// mark counterpart to (5, 10).
TEST(StrokeBoxShape, BracketAndCropMarkArmEnds) {
    struct Arm {
        float x0, y0, x1, y1;
    };
    // Box (10, 10)-(50, 30), bracket length 5, corner radius 0.
    const Arm brackets[] = {{10, 10, 15, 10}, {10, 10, 10, 15}, {50, 10, 45, 10}, {50, 10, 50, 15},
                            {50, 30, 45, 30}, {50, 30, 50, 25}, {10, 30, 15, 30}, {10, 30, 10, 25}};
    const Arm crops[] = {{10, 10, 5, 10},  {10, 10, 10, 5},  {50, 10, 55, 10}, {50, 10, 50, 5},
                         {50, 30, 55, 30}, {50, 30, 50, 35}, {10, 30, 5, 30},  {10, 30, 10, 35}};
    for (int crop = 0; crop < 2; ++crop) {
        Stroke s;
        s.style = crop ? kShapeCropMarks : kShapeBrackets;
        s.bracketLength = 5.0f;
        OwnedFrame expected = Blank();
        for (const Arm& a : crop ? crops : brackets) {
            DrawSegment(expected.view, a.x0, a.y0, a.x1, a.y1, 2, kWhite, 1);
        }
        EXPECT_EQ(s.Draw().pixels, expected.pixels) << crop;
    }
}

TEST(StrokeBoxShape, BracketArmsAreLimitedToHalfTheShorterSide) {
    Stroke s;
    s.style = kShapeBrackets;
    s.bracketLength = 100.0f;
    OwnedFrame longArms = s.Draw();
    s.bracketLength = 10.0f;  // half of the 20-pixel height
    EXPECT_EQ(longArms.pixels, s.Draw().pixels);
    // The arms from (10, 10) and (10, 30) are both 10 long and end at y = 20. The horizontal ones
    // stop at x = 20 and x = 40, which leaves x = 30 empty.
    EXPECT_NE(Red(longArms, 10, 20), 0);  // the vertical arms meet mid-side
    EXPECT_EQ(Red(longArms, 30, 10), 0);  // the top edge keeps its gap
}

TEST(StrokeBoxShape, BracketCornerRadiusRoundsTheCorner) {
    Stroke s;
    s.style = kShapeBrackets;
    s.cornerRadius = 0.5f;
    OwnedFrame small = s.Draw();
    s.cornerRadius = 0.0f;
    EXPECT_EQ(small.pixels, s.Draw().pixels);  // 0.5 or less: square corners
    EXPECT_EQ(Red(small, 10, 10), 255);
    // The arc ends at x = 16 on the top edge and the arm, limited to 10, reaches x = 20, so pixel
    // 18 lies on the straight part.
    s.cornerRadius = 6.0f;
    OwnedFrame round = s.Draw();
    EXPECT_EQ(Red(round, 10, 10), 0);    // the arc cuts the corner off
    EXPECT_EQ(Red(round, 18, 10), 255);  // the arm runs on from where the arc ends
}

TEST(StrokeBoxShape, JitterVariesArmsByFifteenPercent) {
    Stroke s;
    s.style = kShapeBrackets;
    s.bracketLength = 8.0f;
    s.jitter = 1.0f;
    OwnedFrame jittered = s.Draw();
    s.jitter = 0.0f;
    // Gives 9.2, which stays below the limit of 10 so that the clamp cannot hide the jitter. The
    // factor is spelled out in float arithmetic because the frames must match exactly.
    s.bracketLength = (1.0f + 0.15f * 1.0f) * 8.0f;
    EXPECT_EQ(jittered.pixels, s.Draw().pixels);

    s.bracketLength = 10.0f;  // already half the height: 15 % longer is limited again
    // The limit has to come after the jitter: 10 becomes 11.5 and is cut back to 10. Clamping
    // first would leave the arms at 11.5 and the frames would differ.
    s.jitter = 1.0f;
    OwnedFrame limited = s.Draw();
    s.jitter = 0.0f;
    EXPECT_EQ(limited.pixels, s.Draw().pixels);
}

TEST(StrokeBoxShape, SpinAtTimeZeroDrawsSolidUnrotatedCornerPaths) {
    Stroke s;
    s.style = kShapeCropMarks;
    s.bracketLength = 6.0f;
    s.cornerRadius = 3.0f;
    // A non-zero spin is set while time stays 0, so the corners are expected as polylines at angle
    // 0, and undashed because antsSpeed is 0.
    s.spin = 90.0f;
    OwnedFrame expected = Blank();
    // The signs of dx and dy point each arm away from the box, as crop marks need; the bracket
    // table in the ants test has them reversed.
    const struct {
        float x, y, dx, dy;
    } corners[] = {{10, 10, -1, -1}, {50, 10, 1, -1}, {50, 30, 1, 1}, {10, 30, -1, 1}};
    for (const auto& c : corners) {
        std::vector<PointF> path;
        AppendBracketCornerPath(path, c.x, c.y, c.dx, c.dy, 6, 3, PointF{30, 20}, 0.0f);
        StrokePolyline(expected.view, path, 2, kWhite, 1, false, 6, 4, 0);
    }
    EXPECT_EQ(s.Draw().pixels, expected.pixels);
}

TEST(StrokeBoxShape, AntsStartEveryPathAtSpeedTimesTime) {
    for (float speed : {10.0f, 3.0f}) {
        Stroke s;
        s.antsSpeed = speed;
        s.time = 1.0f;
        OwnedFrame expected = Blank();
        std::vector<PointF> path;
        // Replaces whatever the list held, unlike AppendBracketCornerPath, which adds to it and
        // needs the clear() in the loop below.
        BuildShapePath(kShapeRectangle, kBox, 0, path);
        StrokePolyline(expected.view, path, 2, kWhite, 1, true, 6, 4, speed);
        EXPECT_EQ(s.Draw().pixels, expected.pixels) << speed;

        // Brackets: each corner from the same phase.
        s.style = kShapeBrackets;
        OwnedFrame corners = Blank();
        const struct {
            float x, y, dx, dy;
        } table[] = {{10, 10, 1, 1}, {50, 10, -1, 1}, {50, 30, -1, -1}, {10, 30, 1, -1}};
        for (const auto& c : table) {
            path.clear();
            // The length is 10 rather than the default 16, because StrokeBoxShape limits the arms
            // to half the height before it builds the path.
            AppendBracketCornerPath(path, c.x, c.y, c.dx, c.dy, 10, 0, PointF{30, 20}, 0.0f);
            StrokePolyline(corners.view, path, 2, kWhite, 1, true, 6, 4, speed);
        }
        EXPECT_EQ(s.Draw().pixels, corners.pixels) << speed;
    }
    // Guards against a phase that ignores time: the same dashes at phase 3 and at phase 0 must not
    // give the same picture.
    Stroke s;
    s.antsSpeed = 3.0f;
    s.time = 1.0f;
    Stroke phase0 = s;
    phase0.time = 0.0f;
    EXPECT_NE(s.Draw().pixels, phase0.Draw().pixels);
}

TEST(StrokeBoxShape, ZeroSizedBoxDrawsNothingInAnyStyleOrMode) {
    // Counts through the style constants, so it relies on their values being consecutive from
    // kShapeRectangle to kShapeUnderline.
    for (std::int32_t style = kShapeRectangle; style <= kShapeUnderline; ++style) {
        for (float ants : {0.0f, 5.0f}) {
            Stroke s;
            s.style = style;
            s.antsSpeed = ants;
            s.spin = 30.0f;
            s.time = 0.5f;
            s.rect = BoxRect{10, 10, 10, 30};
            EXPECT_EQ(ChangedPixels(s.Draw()), 0) << style;
            s.rect = BoxRect{10, 10, 40, 10};
            EXPECT_EQ(ChangedPixels(s.Draw()), 0) << style;
            // The box must be restored first, otherwise its zero height would hide whether zero
            // thickness alone draws nothing.
            s.rect = kBox;
            s.thickness = 0.0f;
            EXPECT_EQ(ChangedPixels(s.Draw()), 0) << style;
        }
    }
}

TEST(StrokeBoxShape, UnderlineIsOneBandAlongTheBottom) {
    Stroke s;
    s.style = kShapeUnderline;
    s.thickness = 3.0f;
    OwnedFrame f = s.Draw();
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Red(f, x, y), (x >= 10 && x < 50 && y >= 27 && y < 30) ? 255 : 0)
                << x << "," << y;
}

TEST(StrokeBoxShape, EllipseStaticModeIsTheFullArc) {
    Stroke s;
    s.style = kShapeEllipse;
    OwnedFrame expected = Blank();
    StrokeArc(expected.view, 30, 20, 20, 10, 0, 360, 2, kWhite, 1);
    EXPECT_EQ(s.Draw().pixels, expected.pixels);
}

TEST(BuildShapePath, ClosedPathsPerStyle) {
    std::vector<PointF> path;
    BuildShapePath(kShapeEllipse, kBox, 0, path);
    // 96 steps around the ellipse plus the start point repeated to close the path, beginning at
    // the right end (50, 20).
    ASSERT_EQ(path.size(), 97u);
    EXPECT_EQ(path.front().x, path.back().x);
    EXPECT_FLOAT_EQ(path.front().x, 50.0f);
    EXPECT_FLOAT_EQ(path.front().y, 20.0f);

    BuildShapePath(kShapeHexagon, kBox, 0, path);
    ASSERT_EQ(path.size(), 7u);
    EXPECT_EQ(path[0].x, 20.0f);  // cx - w/4
    EXPECT_EQ(path[0].y, 10.0f);
    EXPECT_EQ(path[2].x, 50.0f);
    EXPECT_EQ(path[2].y, 20.0f);
    EXPECT_EQ(path[6].x, path[0].x);

    for (float radius : {-1.0f, 0.5f}) {
        BuildShapePath(kShapeRounded, kBox, radius, path);
        ASSERT_EQ(path.size(), 5u) << radius;  // the rectangle
        EXPECT_EQ(path[2].x, 50.0f);
        EXPECT_EQ(path[2].y, 30.0f);
    }
    // Starts and ends at x = 14, one radius in from the left on the top edge. The size check only
    // asks for many arc points, not an exact count.
    BuildShapePath(kShapeRounded, kBox, 4, path);
    EXPECT_GT(path.size(), 100u);
    EXPECT_EQ(path.front().x, 14.0f);
    EXPECT_EQ(path.front().y, 10.0f);
    EXPECT_EQ(path.back().x, 14.0f);
    EXPECT_EQ(path.back().y, 10.0f);

    // Brackets have no closed outline of their own, so they get the five points of the plain box
    // and the radius of 4 has no effect.
    BuildShapePath(kShapeBrackets, kBox, 4, path);
    EXPECT_EQ(path.size(), 5u);
}

// Points run from the end of the horizontal arm through the corner to the end of the vertical arm:
// (18, 10), (10, 10), (10, 18) for length 8.
TEST(AppendBracketCornerPath, SquareAndRoundCornersAndRotation) {
    std::vector<PointF> path;
    AppendBracketCornerPath(path, 10, 10, 1, 1, 8, 0, PointF{30, 20}, 0);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].x, 18.0f);
    EXPECT_EQ(path[1].x, 10.0f);
    EXPECT_EQ(path[2].y, 18.0f);

    path.clear();
    AppendBracketCornerPath(path, 10, 10, 1, 1, 8, 4, PointF{30, 20}, 0);
    ASSERT_GT(path.size(), 5u);
    EXPECT_EQ(path.front().x, 18.0f);
    EXPECT_NEAR(path[1].x, 14.0f, 1e-5f);  // arc start on the horizontal arm
    EXPECT_NEAR(path[1].y, 10.0f, 1e-5f);
    EXPECT_NEAR(path[path.size() - 2].x, 10.0f, 1e-5f);  // arc end on the vertical arm
    EXPECT_NEAR(path[path.size() - 2].y, 14.0f, 1e-5f);
    EXPECT_EQ(path.back().y, 18.0f);

    // 90 degrees about (30, 20): (x, y) -> (30 - (y - 20), 20 + (x - 30)), clockwise on screen.
    path.assign(1, PointF{-1, -1});  // appending keeps earlier points untouched
    AppendBracketCornerPath(path, 10, 10, 1, 1, 8, 0, PointF{30, 20}, 90);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0].x, -1.0f);
    // Traced through the formula above: 30 - (10 - 20) = 40 and 20 + (18 - 30) = 8. The tolerance
    // allows for rounding in the rotation.
    EXPECT_NEAR(path[1].x, 40.0f, 1e-4f);  // (18, 10)
    EXPECT_NEAR(path[1].y, 8.0f, 1e-4f);
    EXPECT_NEAR(path[2].x, 40.0f, 1e-4f);  // (10, 10)
    EXPECT_NEAR(path[2].y, 0.0f, 1e-4f);
}

TEST(PointInShape, HexagonAcceptsPointsOnItsEdges) {
    const BoxRect r{0, 0, 8,
                    8};  // V0 (2, 0), V1 (6, 0), V2 (8, 4), V3 (6, 8), V4 (2, 8), V5 (0, 4)
    // The edge from (0, 4) to (2, 0) passes x = 1 at y = 2, so this point is exactly on it and the
    // 0.9 below falls just outside.
    EXPECT_TRUE(PointInShape(kShapeHexagon, r, 0, 1.0f, 2.0f));  // on V5-V0
    EXPECT_TRUE(PointInShape(kShapeHexagon, r, 0, 7.0f, 6.0f));  // on V2-V3
    EXPECT_TRUE(PointInShape(kShapeHexagon, r, 0, 4.0f, 0.0f));  // on the top edge
    EXPECT_TRUE(PointInShape(kShapeHexagon, r, 0, 0.0f, 4.0f));  // a vertex
    EXPECT_TRUE(PointInShape(kShapeHexagon, r, 0, 4.0f, 4.0f));
    EXPECT_FALSE(PointInShape(kShapeHexagon, r, 0, 0.9f, 2.0f));  // just outside V5-V0
    EXPECT_FALSE(PointInShape(kShapeHexagon, r, 0, 0.5f, 0.5f));
    EXPECT_FALSE(PointInShape(kShapeHexagon, r, 0, 4.0f, 8.5f));
}

// Box styles and the rounded shape leave out the right and bottom edges, whereas the ellipse
// includes its boundary. Brackets, crop marks and underline are tested as the whole box, not as
// their strokes.
TEST(PointInShape, RoundedEllipseAndBoxStyles) {
    const BoxRect r{0, 0, 20, 10};
    struct Case {
        std::int32_t style;
        float radius, x, y;
        bool inside;
    };
    // A radius of 5 is half the height of 10, so the left corners share the centre (5, 5), the
    // right ones (15, 5), and the band between x = 5 and x = 15 is untouched by rounding.
    const Case cases[] = {
        {kShapeRounded, 5, 0.5f, 0.5f, false},  // cut corner
        {kShapeRounded, 5, 2.5f, 2.5f, true},   // 3.5 from (5, 5)
        {kShapeRounded, 5, 1.5f, 1.5f, true},   // sqrt(24.5) = 4.95 from (5, 5)
        {kShapeRounded, 5, 0.5f, 1.5f, false},  // 5.7 from (5, 5)
        {kShapeRounded, 5, 10.0f, 0.5f, true},  // middle band
        {kShapeRounded, 5, 19.5f, 9.5f, false},
        {kShapeRounded, 5, 20.0f, 5.0f, false},  // right edge excluded
        {kShapeRounded, -1, 0.5f, 0.5f, true},   // negative radius: the box
        {kShapeRounded, 0, 0.5f, 0.5f, true},
        {kShapeEllipse, 0, 10.0f, 0.5f, true},
        {kShapeEllipse, 0, 1.0f, 1.0f, false},
        {kShapeEllipse, 0, 20.0f, 5.0f, true},  // on the ellipse
        {kShapeRectangle, 0, 0.0f, 0.0f, true},
        {kShapeRectangle, 0, 20.0f, 9.5f, false},
        {kShapeBrackets, 0, 19.5f, 9.5f, true},
        {kShapeCropMarks, 0, 0.5f, 10.0f, false},
        {kShapeUnderline, 0, 10.0f, 5.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointInShape(c.style, r, c.radius, c.x, c.y), c.inside)
            << c.style << " " << c.radius << " (" << c.x << ", " << c.y << ")";
    }
    // The point is the centre of a box without width, where offset and horizontal radius are both
    // zero; an empty ellipse contains nothing, not even its centre.
    EXPECT_FALSE(PointInShape(kShapeEllipse, BoxRect{5, 5, 5, 9}, 0, 5.0f, 7.0f));
}

}  // namespace
}  // namespace vantrel
