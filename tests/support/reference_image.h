// Byte-for-byte comparison of a rendered frame with a checked-in reference
// image under tests/reference/.
//
// On a mismatch the actual image is written to the build tree, as
// build/<preset>/test-actual/NAME.actual.png, so a person can look at it
// beside the expected one while the source tree stays clean. With the
// environment variable VANTREL_UPDATE_REFERENCES=1 the reference is
// (re)written instead; review such a change as an image diff before
// committing it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/frame_types.h"

namespace vantrel::test {

// name is a path below tests/reference without the extension, e.g. "blobgfx/rectangle".
::testing::AssertionResult MatchesReference(const std::string& name, const FrameBuffer& frame);

}  // namespace vantrel::test
