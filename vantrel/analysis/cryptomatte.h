// Cryptomatte ID-matte files: OpenEXR images whose pixels name, by hashed
// id, the objects that cover them, so that compositing tools pick each
// object's matte by name.
//
// One matte layer per file (kMatteLayer). Its channels, all 32-bit float:
//   <layer>00.R/G/B/A ...  the ranks, two to a channel group: id of rank 0,
//   <layer>02.R/G/B/A      its coverage, id of rank 1, its coverage, ...
//   <layer>.R, .G, .B      only when asked for: the preview, R 0, G and B a
//                          colour made from the id's hash, for viewing
// Readers that take every channel group whose name starts with the layer's
// as a rank read the preview as one more id/coverage pair: it is left out
// unless asked for, and its R (that pair's id) is 0, an id no object has,
// so such readers add nothing to any object's matte either way.
// kMatteRanks ranks (three channel groups), the layout readers expect by
// default. A pixel covered by an object holds its id at rank 0 with
// coverage 1; every other rank, and every channel of an uncovered pixel,
// is 0.
//
// An object's id is the MurmurHash3_32 (seed 0) of its name, with the
// float exponent bits clamped to 1..254 and the bits read as a float, so an
// id is never 0, a denormal, an infinity or a NaN. The header carries, under
// the key made of the first 7 hex digits of the hash of the layer's name:
//   cryptomatte/<key>/name       the layer's name
//   cryptomatte/<key>/hash       "MurmurHash3_32"
//   cryptomatte/<key>/conversion "uint32_to_float32"
//   cryptomatte/<key>/manifest   {"name": "<8 hex digits of the id's bits>", ...}
// Pixels are stored with lossless ZIP compression of single rows ("zips"),
// which compositing tools read a row at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::cli {

inline constexpr const char* kMatteLayer = "CryptoObject";
inline constexpr int kMatteRanks = 6;

// The float id of a name's hash: exponent clamped to 1..254, sign and
// mantissa kept.
float MatteIdOfHash(std::uint32_t hash);
float MatteIdOfName(const std::string& name);

// The id's bits as 8 lowercase hex digits (the manifest's values).
std::string MatteIdHex(float id);

// The metadata key of a layer: the first 7 hex digits of its name's hash.
std::string MatteLayerKey(const std::string& layer);

// The manifest: a JSON object from each name to MatteIdHex of its id.
struct MatteObject {
    std::string name;
    float id = 0.0f;
};
std::string MatteManifest(const std::vector<MatteObject>& objects);

// One frame's mattes: the objects in it and, per pixel (row-major, width *
// height), the index of the object that covers it or -1.
struct MatteFrame {
    int width = 0;
    int height = 0;
    std::vector<MatteObject> objects;
    std::vector<std::int32_t> owner;
};

class PendingFile;

// Writes the frame as a Cryptomatte OpenEXR file into the pending file
// (which the caller commits), with the preview channels when `preview`.
// Throws RenderError naming the final file when encoding or a write fails.
void WriteMatteFile(PendingFile& file, const MatteFrame& frame, bool preview);

}  // namespace vantrel::cli
