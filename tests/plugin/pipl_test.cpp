// The PiPL builder against the resource layout written out by hand.
#include "plugin/pipl.h"

#include <gtest/gtest.h>

#include "tests/plugin/pipl_expected.h"

namespace vantrel {
namespace {

TEST(Pipl, BuilderWritesTheLayoutByteForByte) {
    const std::vector<std::uint8_t> pipl = BuildPiplResource();
    const std::vector<std::uint8_t> expected(std::begin(test::kExpectedPipl),
                                             std::end(test::kExpectedPipl));
    ASSERT_EQ(pipl.size(), expected.size());
    for (std::size_t i = 0; i < pipl.size(); ++i) {
        EXPECT_EQ(pipl[i], expected[i]) << "byte " << i;
    }
}

}  // namespace
}  // namespace vantrel
