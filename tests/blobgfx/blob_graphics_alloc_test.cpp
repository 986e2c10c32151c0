#include <gtest/gtest.h>

#include <new>

#include "blobgfx/blob_graphics.h"
#include "blobgfx/box_shapes.h"
#include "tests/blobgfx/outline_fixtures.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

// Every allocation of the stage may fail: each failure surfaces as
// std::bad_alloc (the sanitizer build checks that nothing leaks), and once
// no allocation fails the frame is drawn in full.
TEST(DrawBlobGraphicsAlloc, EveryAllocationFailureSurfacesAsBadAlloc) {
    DetectionResult d = test::MapFromRows(
        {
            "............",
            ".aaaa..bbbb.",
            ".aaaa..bbbb.",
            ".aaaa..bbbb.",
            ".aaaa..bbbb.",
            "............",
        },
        4);
    d.blobs.push_back(test::BlobFromMap(d, 0));
    d.blobs.push_back(test::BlobFromMap(d, 1));
    for (std::int32_t style : {kShapeContour, kShapeConvexHull, kShapeRounded}) {
        RenderSettings s;
        s.shapeStyle = style;
        s.antsSpeed = 5.0f;  // the dashed path needs its point list
        s.fillStyle = kFillSolid;
        test::OwnedFrame expected = test::MakeFrame(48, 24);
        DrawBlobGraphics(expected.view, d, s);
        bool completed = false;
        for (std::int64_t k = 0; k < 200 && !completed; ++k) {
            test::OwnedFrame f = test::MakeFrame(48, 24);
            test::FailAllocationNumber(k);
            try {
                DrawBlobGraphics(f.view, d, s);
                completed = !test::AllocationFailureFired();
            } catch (const std::bad_alloc&) {
                EXPECT_TRUE(test::AllocationFailureFired());
            }
            test::DisarmAllocationFailure();
            if (completed) {
                EXPECT_EQ(f.pixels, expected.pixels) << style;
            }
        }
        EXPECT_TRUE(completed) << style;
    }
}

}  // namespace
}  // namespace vantrel
