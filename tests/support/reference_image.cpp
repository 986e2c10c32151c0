#include "tests/support/reference_image.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/png_io.h"

namespace vantrel::test {

::testing::AssertionResult MatchesReference(const std::string& name, const FrameBuffer& frame) {
    namespace fs = std::filesystem;
    const fs::path expected = fs::path(VANTREL_REFERENCE_DIR) / (name + ".png");
    const fs::path actual = fs::path(VANTREL_ACTUAL_DIR) / (name + ".actual.png");

    const char* update = std::getenv("VANTREL_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(expected.parent_path());
        if (!WritePng(expected.string(), frame)) {
            return ::testing::AssertionFailure() << "cannot write " << expected;
        }
        std::error_code ignored;
        fs::remove(actual, ignored);
        return ::testing::AssertionSuccess();
    }

    // Mismatch images go to the build tree, in the reference's own sub-folder.
    std::error_code madeFolder;
    fs::create_directories(actual.parent_path(), madeFolder);

    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!ReadPng(expected.string(), pixels, width, height)) {
        WritePng(actual.string(), frame);
        return ::testing::AssertionFailure()
               << "missing reference " << expected << "; actual written to " << actual;
    }
    std::int64_t differing = 0;
    if (width == frame.width && height == frame.height) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = frame.data + static_cast<std::size_t>(y) * frame.rowBytes;
            const std::uint8_t* ref = pixels.data() + static_cast<std::size_t>(y) * width * 4;
            for (int x = 0; x < width * 4; x += 4) {
                // Pixels that are fully transparent in both keep their colour
                // bytes in the frame but not necessarily in the PNG round trip.
                bool same = true;
                for (int c = 0; c < 4; ++c) same = same && row[x + c] == ref[x + c];
                if (!same) ++differing;
            }
        }
    }
    if (width != frame.width || height != frame.height || differing != 0) {
        WritePng(actual.string(), frame);
        return ::testing::AssertionFailure()
               << name << ": " << differing << " pixels differ (reference " << width << "x"
               << height << ", actual " << frame.width << "x" << frame.height
               << "); actual written to " << actual;
    }
    std::error_code ignored;
    fs::remove(actual, ignored);
    return ::testing::AssertionSuccess();
}

}  // namespace vantrel::test
