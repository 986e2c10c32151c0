// A suite of our own host (the vantrel renderer): the persistent track
// state of a frame, from a forward pass the host made over the clip, so
// that the plug-in need not check out and detect the frames before it. A
// real host does not offer it; the plug-in then steps the states itself.
//
// The state travels as one line of the track file (detect/track_file.h):
// text, so no record layout crosses the boundary.
#pragma once

#include <stdint.h>

#include "hostapi/host_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kVantrelTrackSuite "Vantrel Track State Suite"
#define kVantrelTrackSuiteVersion1 1

typedef struct VantrelTrackSuite1 {
    // The track-file line of frame `frame`'s state for the clip this render
    // belongs to, made with the settings whose key is `settingsKey`
    // (params/settings_key.h). PF_Err_NONE with *line set (the host's text,
    // valid until the render command returns); any other code when the host
    // has no such state.
    PF_Err (*GetTrackLine)(PF_ProgPtr effect_ref, int32_t frame, uint64_t settingsKey,
                           const char** line);
} VantrelTrackSuite1;

#ifdef __cplusplus
}
#endif
