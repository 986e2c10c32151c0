// Frames as the renderer holds them: the host's pixel layouts, owned.
//
// A Frame is one picture in exactly the layout the plug-in receives from its
// host: four channels per pixel in the order alpha, red, green, blue, at one
// of three depths: 8-bit (0..255), 16-bit (0..32768, the host's deep range)
// or 32-bit float (nominally 0..1, any value kept). Rows are packed.
//
// Files and codecs use other layouts (interleaved red, green, blue[, alpha];
// 16-bit at 0..65535); ImportPixels and ExportPixels translate, with 16-bit
// values rescaled by correct rounding in both directions, so that a value
// that went 0..32768 -> 0..65535 -> 0..32768 comes back unchanged. Float is
// copied as is. Sources without alpha are opaque.
//
// A frame also remembers what its source held, so that an output keeps
// what came in: whether the source stored alpha, whether its floats were
// half floats, and for a 16-bit source the file's own 0..65535 values. A
// 16-bit sample the effect left as it came in (the same host-range value as
// the file value maps to) is written back as that file value, exactly; the
// host's range has only 32769 steps, so rescaling alone would move about
// half of the values by one.
//
// Memory: width * height * 4 * (1, 2 or 4) bytes per frame. Cost: one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel::cli {

// Channel depth of a Frame: the host's three pixel formats.
enum class Depth : int { k8 = 8, k16 = 16, k32 = 32 };

int BytesPerChannel(Depth depth);
const char* DepthName(Depth depth);  // "8-bit", "16-bit", "float"

inline constexpr std::uint32_t kDeepWhite = 32768;  // 16-bit full intensity

struct Frame {
    std::int32_t width = 0;            // pixels
    std::int32_t height = 0;           // pixels
    Depth depth = Depth::k8;           // channel depth
    std::vector<std::uint8_t> pixels;  // packed rows of alpha, red, green, blue

    // What the source held (a rendered frame carries its source's).
    bool hasAlpha = true;   // alpha means something: the source stored it, or the effect
                            // draws on a transparent base; false: write no alpha
    bool sourceHalf = false;  // float samples that came from half floats
    // 16-bit sources: the file's values (0..65535), laid out as `pixels`
    // (alpha, red, green, blue; 65535 for a missing alpha); null otherwise.
    std::shared_ptr<const std::vector<std::uint8_t>> fileValues16;

    std::int32_t RowBytes() const { return width * 4 * BytesPerChannel(depth); }
    std::size_t ByteSize() const;
};

// Allocates a zeroed frame; throws InputError when the size is not positive
// or too large for 32-bit row bytes.
Frame MakeFrame(std::int32_t width, std::int32_t height, Depth depth);

// Sample types of file and codec buffers.
enum class SampleType { kU8, kU16, kF32 };

// Layout of an interleaved buffer: channels per pixel (1 grey, 2 grey +
// alpha, 3 RGB, 4 RGBA; more are ignored beyond the first four) and the
// byte stride between rows.
struct InterleavedLayout {
    SampleType type = SampleType::kU8;  // sample type; kU16 is 0..65535
    int channels = 4;                   // channels per pixel
    int alphaChannel = -1;              // channel holding alpha, -1 for none (opaque)
    std::size_t rowStride = 0;          // bytes from one row to the next
};

// Converts an interleaved buffer into a frame of the depth its samples have
// (kU8 -> 8, kU16 -> 16, kF32 -> float).
Frame ImportPixels(const void* data, std::int32_t width, std::int32_t height,
                   const InterleavedLayout& layout);

// Writes the frame as interleaved red, green, blue and, for 4 channels,
// alpha, in the sample type of the frame's depth (8 -> kU8, 16 -> kU16 at
// 0..65535, float -> kF32). channels is 3 or 4. Returns the row stride used.
// A 16-bit frame with fileValues16 writes the file value wherever its
// sample equals what that value maps to.
std::size_t ExportPixels(const Frame& frame, int channels, std::vector<std::uint8_t>& out);

// The same frame at another depth (a copy when the depth already matches).
// 8 <-> 16 and 16 -> 8 round to nearest; float -> 8/16 clamps to 0..1 first.
// hasAlpha is kept; the file values and sourceHalf stay only with a copy.
Frame ConvertDepth(const Frame& frame, Depth depth);

// 16-bit file value (0..65535) to the host's deep range (0..32768) and back,
// both rounding to nearest.
// v * 32768 / 65535 never lies exactly halfway; a * 65535 / 32768 does for
// a = 16384, which rounds up.
inline std::uint16_t Wide16ToDeep(std::uint32_t v) {
    const std::uint64_t w = v > 65535u ? 65535u : v;
    return static_cast<std::uint16_t>((2u * w * kDeepWhite + 65535u) / (2u * 65535u));
}
inline std::uint16_t DeepToWide16(std::uint32_t v) {
    const std::uint64_t a = v > kDeepWhite ? kDeepWhite : v;
    return static_cast<std::uint16_t>((2u * a * 65535u + kDeepWhite) / (2u * kDeepWhite));
}

}  // namespace vantrel::cli
