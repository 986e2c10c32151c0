// Reading the host's parameter values into RenderSettings.
//
// The reader walks the parameter table: each value row names its settings
// field, and its kind names the conversion from the host's record:
//
//   popup          the host's 1-based value minus 1
//   float slider   the slider's double narrowed to float
//   int slider     the value as is
//   checkbox       true when non-zero
//   angle          16.16 fixed-point degrees, through double, narrowed to float
//   colour         red, green and blue over 255 as floats; alpha always 1
//
// Preview resolution: a float slider whose row scales with pixels has its
// value multiplied, in double precision before the narrowing, by the host's
// downsample factor of its row (params/param_table.h, PixelScale). A factor
// is num / den of the host's downsample_x or downsample_y; a factor that is
// not positive (num <= 0 or den == 0, as in a record cleared to zeros)
// counts as 1. At 1/1 every value is read exactly as without scaling.
//
// HUD Scale: with "Relative to 1080p" a look is designed at 1080 rows and
// every pixel-sized row follows the frame's size as well: its factor is the
// downsample factor above times H / 1080, where H is the layer's
// full-resolution height (inData->height; a height that is not positive
// counts as 1080), squared for areas; Font Scale, whose row is marked as a
// length, grows and shrinks the same way. The reader then sets
// settings.sizeFactor to the length factor (downsample times H / 1080) for
// the fixed sizes the stages draw with. With "Pixels" (the default)
// sizeFactor stays exactly 1 and every value reads as it always has.
//
// Area Units: with "Percent of Frame" the rows marked as following it (Min
// and Max Blob Area, Merge Distance) are percentages of the frame's area or
// diagonal, which do not depend on the resolution: they are read as they
// stand, without the preview or HUD Scale factor.
//
// Time: seconds are the single-precision quotient of current time and time
// scale; the frame index is the 32-bit quotient of current time and time
// step, truncated toward zero. A zero divisor leaves the field's default.
//
// Memory: none. Cost: one pass over the table's rows.
#pragma once

#include "core/render_settings.h"
#include "hostapi/host_interface.h"

namespace vantrel {

// Starts from the record's defaults and overwrites each field from its
// parameter. inData may be null (the time fields keep their defaults);
// params may be null and any entry params[i] may be null (that field keeps
// its default). Reads params[0 .. kParamCount - 1]. Cannot fail.
void ReadRenderSettings(const PF_InData* inData, PF_ParamDef* const* params,
                        RenderSettings& settings);

}  // namespace vantrel
