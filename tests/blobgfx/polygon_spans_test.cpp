#include "blobgfx/polygon_spans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blobgfx/box_shapes.h"
#include "blobgfx/outlines.h"

namespace vantrel {
namespace {

// The spans of every row must select exactly the pixels whose centres pass
// the per-pixel test.
void ExpectSameAsPerPixel(const std::vector<float>& xs, const std::vector<float>& ys, int x0,
                          int y0, int x1, int y1, const char* what, int round) {
    ASSERT_TRUE(PolygonSpansApplicable(xs.data(), ys.data(), xs.size()));
    RowSpans spans;
    for (int y = y0; y < y1; ++y) {
        ConvexPolygonRowSpans(xs.data(), ys.data(), xs.size(), y, x0, x1, spans);
        ASSERT_LE(spans.count, 2);
        for (int x = x0; x < x1; ++x) {
            bool inSpan = false;
            for (int k = 0; k < spans.count; ++k)
                inSpan = inSpan || (x >= spans.spans[k].begin && x < spans.spans[k].end);
            const bool inside =
                PointInConvexVertices(xs.data(), ys.data(), xs.size(), x + 0.5f, y + 0.5f);
            ASSERT_EQ(inSpan, inside) << what << " round " << round << " pixel " << x << "," << y;
        }
    }
}

TEST(ConvexPolygonRowSpans, MatchesThePerPixelTestOnSeededRandomPolygons) {
    std::mt19937 rng(20240611u);
    auto coord = [&](int range, bool quantised) {
        // Quarter-pixel coordinates put many pixel centres exactly on edges.
        const std::uint32_t r = rng();
        return quantised
                   ? static_cast<float>(static_cast<int>(r % (4u * range))) * 0.25f
                   : static_cast<float>(r % 1000000u) * (static_cast<float>(range) / 1000000.0f);
    };
    for (int round = 0; round < 400; ++round) {
        const bool quantised = round % 2 == 0;
        const int count = 1 + static_cast<int>(rng() % 12u);
        Outline points;
        for (int i = 0; i < count; ++i) {
            points.xs.push_back(coord(40, quantised));
            points.ys.push_back(coord(40, quantised));
        }
        if (round % 5 == 3) {  // repeated vertices and zero-length edges
            points.xs.push_back(points.xs[0]);
            points.ys.push_back(points.ys[0]);
        }
        Outline hull;
        ConvexHull(points, hull);
        ExpectSameAsPerPixel(hull.xs, hull.ys, -3, -3, 44, 44, "hull", round);
        // Any vertex list, convex or not, in the given order.
        ExpectSameAsPerPixel(points.xs, points.ys, -3, -3, 44, 44, "raw", round);
        // The opposite winding.
        std::vector<float> rx(hull.xs.rbegin(), hull.xs.rend()),
            ry(hull.ys.rbegin(), hull.ys.rend());
        ExpectSameAsPerPixel(rx, ry, -3, -3, 44, 44, "reversed hull", round);
    }
}

TEST(ConvexPolygonRowSpans, DegeneratePolygons) {
    const struct {
        const char* what;
        std::vector<float> xs, ys;
    } cases[] = {
        {"empty", {}, {}},
        {"one vertex", {5.5f}, {5.5f}},
        {"two vertices", {0.5f, 9.5f}, {0.5f, 9.5f}},
        {"horizontal line on centres", {0.0f, 12.0f, 6.0f}, {4.5f, 4.5f, 4.5f}},
        {"vertical line on centres", {3.5f, 3.5f}, {0.0f, 12.0f}},
        {"axis square", {2, 8, 8, 2}, {2, 2, 8, 8}},
        {"centred square", {2.5f, 8.5f, 8.5f, 2.5f}, {2.5f, 2.5f, 8.5f, 8.5f}},
    };
    for (const auto& c : cases) ExpectSameAsPerPixel(c.xs, c.ys, -2, -2, 14, 14, c.what, 0);
}

TEST(ConvexPolygonRowSpans, RefusesNonFiniteOrHugeVertices) {
    const float inf = __builtin_inff();
    const std::vector<float> xs = {0, 1e16f, 0}, ys = {0, 0, 1};
    EXPECT_FALSE(PolygonSpansApplicable(xs.data(), ys.data(), 3));
    const std::vector<float> nx = {0, inf, 0};
    EXPECT_FALSE(PolygonSpansApplicable(nx.data(), ys.data(), 3));
    const std::vector<float> nanx = {0, __builtin_nanf(""), 0};
    EXPECT_FALSE(PolygonSpansApplicable(nanx.data(), ys.data(), 3));
    const std::vector<float> ok = {0, 1e15f, 0};
    EXPECT_TRUE(PolygonSpansApplicable(ok.data(), ys.data(), 3));
}

}  // namespace
}  // namespace vantrel
