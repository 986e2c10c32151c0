// Fills every field of RenderSettings from fuzzer bytes: the two time fields
// first, then each parameter table row's field in table order, so a new
// control is fuzzed without an edit here; then the derived size factor.
#pragma once

#include "core/render_settings.h"
#include "fuzz/fuzz_input.h"
#include "params/param_table.h"

namespace vantrel::fuzz {

inline void FuzzColor(FuzzInput& in, ColorRGBA& c) {
    c.r = in.Float();
    c.g = in.Float();
    c.b = in.Float();
    c.a = in.Float();
}

inline void FuzzRenderSettings(FuzzInput& in, RenderSettings& s) {
    s.timeSeconds = in.Float();
    s.frameIndex = in.Int();
    for (const ParamRow& row : kParamTable) {
        const SettingsField& f = row.field;
        if (f.flag == &RenderSettings::showMask) {
            s.showMask = (in.Byte() & 15) == 0;  // rarely: it hides every other stage
        } else if (f.number != nullptr) {
            s.*f.number = in.Float();
        } else if (f.integer != nullptr) {
            s.*f.integer = in.Int();
        } else if (f.flag != nullptr) {
            s.*f.flag = in.Bool();
        } else if (f.color != nullptr) {
            FuzzColor(in, s.*f.color);
        }
    }
    // The one derived field: the reader sets it from HUD Scale and the frame.
    s.sizeFactor = in.Float();
}

}  // namespace vantrel::fuzz
