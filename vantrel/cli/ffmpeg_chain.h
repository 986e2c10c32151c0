// `vantrel params --ffmpeg`: the FFmpeg -vf chain that runs the frei0r
// filter with the current values.
//
// FFmpeg takes frei0r parameters by position, separated by '|'. The chain
// lists every parameter in the filter's order, each written so that the
// filter reads back exactly the value set here: checkboxes y/n, sliders
// and angles in frei0r's 0..1 (defaults as the filter's own default
// numbers, other values the shortest number the filter's mapping turns
// into the value itself), colours 0xRRGGBB, popups by their number (a choice text
// may hold a comma, which would end the filter in a filtergraph), the
// filter's own text parameters as their defaults.
//
// FFmpeg hands frei0r frames whose rows are padded to its memory alignment
// unless the row is a multiple of 64 bytes (16 RGBA pixels), and frei0r
// has no way to say so. For a width that is not a multiple of 16 the chain
// pads the frame on the right to the next multiple, runs the filter and
// crops the padding away: the effect then sees black columns on the right
// (which matters only to what touches the right edge or is placed against
// it, and to Area Units "Percent of Frame").
//
// Cost: one pass over the parameters.
#pragma once

#include <string>

#include "vantrel/effect/param_values.h"

namespace vantrel::cli {

// Width alignment (pixels) at which FFmpeg's RGBA rows carry no padding.
inline constexpr int kFfmpegRowPixels = 16;

// The -vf chain for these values; width and height 0 for no size (no
// padding wrapper). Throws InputError when the frei0r filter is not part
// of this build.
std::string FfmpegChain(const ParamTable& values, int width, int height);

// Reads --size WxH; throws InputError for anything else.
void ParseFrameSize(const std::string& text, int& width, int& height);

}  // namespace vantrel::cli
