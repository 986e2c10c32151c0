// Our labelling against OpenCV's: on seeded random masks and on the masks
// that detection makes of photo-like pictures, LabelRegions finds exactly
// the regions cv::connectedComponentsWithStats finds with connectivity 4:
// the same count, and region by region (matched through the two label
// images, which must correspond one to one) the same area, bounding box and
// centroid. OpenCV is a development-only dependency: without it these tests
// are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "detect/detect_blobs.h"
#include "detect/detection_maps.h"
#include "tests/support/perf_scene.h"

#if VANTREL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace vantrel {
namespace {

#if VANTREL_HAVE_OPENCV

// Compares our regions of mask with OpenCV's; returns a failure naming the
// first difference.
::testing::AssertionResult SameRegionsAsOpenCv(const std::vector<std::uint8_t>& mask, int width,
                                               int height) {
    const std::vector<std::uint8_t> values(mask.size(), 1);
    std::vector<std::int32_t> labels;
    std::vector<RegionStats> regions;
    LabelRegions(mask, values, width, height, labels, regions);

    std::vector<std::uint8_t> maskCopy = mask;
    const cv::Mat cvMask(height, width, CV_8UC1, maskCopy.data());
    cv::Mat cvLabels, stats, centroids;
    const int cvCount =
        cv::connectedComponentsWithStats(cvMask, cvLabels, stats, centroids, 4, CV_32S);
    if (static_cast<std::size_t>(cvCount - 1) != regions.size()) {
        return ::testing::AssertionFailure()
               << "region count " << regions.size() << ", OpenCV " << cvCount - 1;
    }
    // The two labellings must correspond one to one, background to background.
    std::vector<int> ourOfCv(static_cast<std::size_t>(cvCount), -1);
    std::vector<int> cvOfOur(regions.size() + 1, -1);
    for (int y = 0; y < height; ++y) {
        const std::int32_t* cvRow = cvLabels.ptr<std::int32_t>(y);
        for (int x = 0; x < width; ++x) {
            const int ours =
                labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            const int theirs = cvRow[x];
            if ((ours == 0) != (theirs == 0)) {
                return ::testing::AssertionFailure()
                       << "cell (" << x << ", " << y << ") labelled by one side only";
            }
            int& a = ourOfCv[static_cast<std::size_t>(theirs)];
            int& b = cvOfOur[static_cast<std::size_t>(ours)];
            if (a == -1 && b == -1) {
                a = ours;
                b = theirs;
            } else if (a != ours || b != theirs) {
                return ::testing::AssertionFailure()
                       << "cell (" << x << ", " << y << ") splits or merges a region";
            }
        }
    }
    for (int c = 1; c < cvCount; ++c) {
        const int ours = ourOfCv[static_cast<std::size_t>(c)];
        if (ours < 1)
            return ::testing::AssertionFailure() << "OpenCV region " << c << " has no cell";
        const RegionStats& r = regions[static_cast<std::size_t>(ours - 1)];
        const int area = stats.at<int>(c, cv::CC_STAT_AREA);
        const int left = stats.at<int>(c, cv::CC_STAT_LEFT);
        const int top = stats.at<int>(c, cv::CC_STAT_TOP);
        const int w = stats.at<int>(c, cv::CC_STAT_WIDTH);
        const int h = stats.at<int>(c, cv::CC_STAT_HEIGHT);
        if (r.cellCount != area || r.cellX0 != left || r.cellY0 != top || r.cellX1 != left + w ||
            r.cellY1 != top + h) {
            return ::testing::AssertionFailure()
                   << "region " << ours - 1 << ": area " << r.cellCount << " box " << r.cellX0
                   << "," << r.cellY0 << "-" << r.cellX1 << "," << r.cellY1 << "; OpenCV area "
                   << area << " box " << left << "," << top << " " << w << "x" << h;
        }
        const double cx = static_cast<double>(r.sumX) / r.cellCount;
        const double cy = static_cast<double>(r.sumY) / r.cellCount;
        if (std::fabs(cx - centroids.at<double>(c, 0)) > 1e-9 * (1.0 + cx) ||
            std::fabs(cy - centroids.at<double>(c, 1)) > 1e-9 * (1.0 + cy)) {
            return ::testing::AssertionFailure()
                   << "region " << ours - 1 << " centroid " << cx << "," << cy << "; OpenCV "
                   << centroids.at<double>(c, 0) << "," << centroids.at<double>(c, 1);
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(LabellingCrossCheck, SeededRandomMasks) {
    std::mt19937 random(20240611u);
    const int sizes[][2] = {{1, 1}, {1, 57}, {63, 1}, {17, 9}, {128, 96}, {321, 203}, {640, 360}};
    const double densities[] = {0.05, 0.3, 0.45, 0.5, 0.55, 0.7, 0.95};
    for (const auto& size : sizes) {
        for (double p : densities) {
            for (int trial = 0; trial < 3; ++trial) {
                std::bernoulli_distribution on(p);
                std::vector<std::uint8_t> mask(static_cast<std::size_t>(size[0]) * size[1]);
                for (auto& m : mask) m = on(random) ? 1 : 0;
                EXPECT_TRUE(SameRegionsAsOpenCv(mask, size[0], size[1]))
                    << size[0] << "x" << size[1] << " density " << p << " trial " << trial;
            }
        }
    }
}

// Random rectangles and discs on an empty mask: large regions with holes,
// touching and nested shapes.
TEST(LabellingCrossCheck, SeededRandomShapes) {
    std::mt19937 random(77u);
    for (int trial = 0; trial < 20; ++trial) {
        const int width = 200 + trial * 17;
        const int height = 150 + trial * 11;
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height, 0);
        for (int shape = 0; shape < 40; ++shape) {
            const int cx = static_cast<int>(random() % width);
            const int cy = static_cast<int>(random() % height);
            const int r = 2 + static_cast<int>(random() % 40);
            const std::uint8_t value = shape % 5 == 4 ? 0 : 1;  // some shapes cut holes
            for (int y = std::max(cy - r, 0); y < std::min(cy + r, height); ++y) {
                for (int x = std::max(cx - r, 0); x < std::min(cx + r, width); ++x) {
                    if (shape % 2 == 0 && (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r)
                        continue;
                    mask[static_cast<std::size_t>(y) * width + x] = value;
                }
            }
        }
        EXPECT_TRUE(SameRegionsAsOpenCv(mask, width, height)) << "trial " << trial;
    }
}

// A photo-like picture: smooth multi-scale value noise for terrain and
// light, a sky gradient, textured objects and sensor noise, all from seeded
// integer hashes.
test::OwnedFrame PhotoLike(int width, int height, std::uint32_t seed) {
    test::OwnedFrame f = test::MakeFrame(width, height);
    auto lattice = [seed](int x, int y, int octave) {
        return static_cast<float>(test::SceneHash(static_cast<std::uint32_t>(x),
                                                  static_cast<std::uint32_t>(y),
                                                  seed * 16u + static_cast<std::uint32_t>(octave)) &
                                  0xFFFFu) /
               65535.0f;
    };
    auto smooth = [&](float x, float y, int octave) {
        const float fx = std::floor(x), fy = std::floor(y);
        const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
        float tx = x - fx, ty = y - fy;
        tx = tx * tx * (3.0f - 2.0f * tx);
        ty = ty * ty * (3.0f - 2.0f * ty);
        const float a =
            lattice(ix, iy, octave) + (lattice(ix + 1, iy, octave) - lattice(ix, iy, octave)) * tx;
        const float b = lattice(ix, iy + 1, octave) +
                        (lattice(ix + 1, iy + 1, octave) - lattice(ix, iy + 1, octave)) * tx;
        return a + (b - a) * ty;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float v = 0.0f, amplitude = 0.5f, scale = 1.0f / 64.0f;
            for (int octave = 0; octave < 5; ++octave) {
                v += amplitude *
                     smooth(static_cast<float>(x) * scale, static_cast<float>(y) * scale, octave);
                amplitude *= 0.5f;
                scale *= 2.0f;
            }
            const float sky = 1.0f - static_cast<float>(y) / static_cast<float>(height);
            const float light = 0.6f * v + 0.4f * sky;
            const int grain =
                static_cast<int>(test::SceneHash(static_cast<std::uint32_t>(x),
                                                 static_cast<std::uint32_t>(y), seed) %
                                 17u) -
                8;
            std::uint8_t* p = f.Pixel(x, y);
            p[kAlpha] = 255;
            p[kRed] = static_cast<std::uint8_t>(
                std::clamp(static_cast<int>(light * 255.0f * 0.9f) + grain, 0, 255));
            p[kGreen] = static_cast<std::uint8_t>(
                std::clamp(static_cast<int>(light * 255.0f) + grain, 0, 255));
            p[kBlue] = static_cast<std::uint8_t>(
                std::clamp(static_cast<int>((0.5f * light + 0.5f * sky) * 255.0f) + grain, 0, 255));
        }
    }
    return f;
}

TEST(LabellingCrossCheck, PhotoLikeMasksAtEveryQuality) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        const test::OwnedFrame photo = PhotoLike(480, 320, seed);
        for (int quality = kQualityExtreme; quality <= kQualityDraft; ++quality) {
            for (int mode : {kModeLumaBright, kModeLumaDark, kModeEdges, kModeSaturationHigh}) {
                for (float threshold : {35.0f, 50.0f, 65.0f}) {
                    RenderSettings settings;
                    settings.detectionQuality = quality;
                    settings.detectionMode = mode;
                    settings.threshold = threshold;
                    settings.softness = quality % 2 == 0 ? 0.0f : 20.0f;
                    const DetectionMaps maps = BuildDetectionMaps(photo.view, nullptr, settings);
                    EXPECT_TRUE(SameRegionsAsOpenCv(maps.cellMask, maps.mapWidth, maps.mapHeight))
                        << "seed " << seed << " quality " << quality << " mode " << mode
                        << " threshold " << threshold;
                }
            }
        }
    }
}

// The benchmark scene at 1080p, Extreme: the mask of the labelling target.
TEST(LabellingCrossCheck, BenchmarkSceneExtreme) {
    RenderSettings settings;
    settings.detectionQuality = kQualityExtreme;
    const DetectionMaps maps =
        BuildDetectionMaps(test::MakePerfScene(1920, 1080).view, nullptr, settings);
    EXPECT_TRUE(SameRegionsAsOpenCv(maps.cellMask, maps.mapWidth, maps.mapHeight));
}

#else

TEST(LabellingCrossCheck, SkippedWithoutOpenCv) {
    GTEST_SKIP() << "OpenCV is not installed";
}

#endif

}  // namespace
}  // namespace vantrel
