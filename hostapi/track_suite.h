// A suite of our own host (the vantrel renderer), which a real host does
// not offer:
//
//   - version 1: the persistent track state of a frame, from a forward pass
//     the host made over the clip (a track file), so that the plug-in need
//     not check out and detect the frames before it; without it the
//     plug-in steps the states itself;
//   - version 2 adds the way back: the plug-in reports what it found in the
//     frame it rendered (its blobs, label map and persistent state), and
//     may be asked to detect and track only, without drawing. Every command
//     of the renderer that reads blobs or tracks (blobs, track, export,
//     mattes, the preview's count) takes them from the plug-in it loaded
//     this way, so the program runs one copy of the effect. The report's
//     blobsCut took the place of a reserved field that was always 0, so
//     the record's layout and the version did not change.
//
// A state travels as one line of the track file (detect/track_file.h):
// text. The report's records are plain fixed-width fields, checked by size
// and offset below.
#pragma once

#include <stdint.h>

#include "hostapi/host_interface.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kVantrelTrackSuite "Vantrel Track State Suite"
#define kVantrelTrackSuiteVersion1 1
#define kVantrelTrackSuiteVersion2 2

typedef struct VantrelTrackSuite1 {
    // The track-file line of frame `frame`'s state for the clip this render
    // belongs to, made with the settings whose key is `settingsKey`
    // (params/settings_key.h). PF_Err_NONE with *line set (the host's text,
    // valid until the render command returns); any other code when the host
    // has no such state.
    PF_Err (*GetTrackLine)(PF_ProgPtr effect_ref, int32_t frame, uint64_t settingsKey,
                           const char** line);
} VantrelTrackSuite1;

// One blob as detection and tracking left it (core/detection_result.h).
typedef struct VantrelBlobRecord {
    int32_t id;       // blob number: list position, or tracked id
    int32_t x0, y0;   // bounding box, frame pixels: left and top, inclusive
    int32_t x1, y1;   // right and bottom, exclusive
    float cx, cy;     // centroid, frame pixels
    int32_t area;     // frame pixels
    float vx, vy;     // centroid motion, pixels per frame
    int32_t label;    // the label map's value for its cells; 0: id + 1
    float opacity;    // 0..1
    uint8_t newborn;  // 1: no match in the previous frame
    uint8_t lost;     // 1: a lost track's coasting box
    uint8_t merged;   // 1: joined from several regions
    uint8_t reserved;
} VantrelBlobRecord;

// What the plug-in found in the frame it rendered. Every pointer is the
// plug-in's and valid only during the ReportFrame call.
typedef struct VantrelFrameReport {
    int32_t frame;                   // the frame's index: time / time step
    int32_t blobCount;               // entries of blobs
    const VantrelBlobRecord* blobs;  // in list order
    const int32_t* labelMap;         // mapWidth * mapHeight cells, row-major; may be null
    int32_t mapWidth;                // cells
    int32_t mapHeight;               // cells
    int32_t mapScale;                // frame pixels per cell edge
    int32_t blobsCut;                // blobs left out at Max Blob Count (0 from plug-ins that
                                     // predate it: the field was reserved, always 0)
    const char* trackLine;           // the frame's persistent track state as a track-file
                                     // line; null when not tracking persistently
    uint64_t trackFileKey;           // the settings key a track file of these states carries
                                     // (the Clean Plate's hash mixed in when one is used)
} VantrelFrameReport;

typedef struct VantrelTrackSuite2 {
    // As in version 1.
    PF_Err (*GetTrackLine)(PF_ProgPtr effect_ref, int32_t frame, uint64_t settingsKey,
                           const char** line);
    // *draws set to 0 when the host wants only the report of this render:
    // the plug-in then detects and tracks, and leaves the output a copy of
    // the input. PF_Err_NONE when answered.
    PF_Err (*DrawsGraphics)(PF_ProgPtr effect_ref, PF_Boolean* draws);
    // Takes the report of the frame being rendered; called at most once per
    // smart render, after the frame's pixels are made.
    PF_Err (*ReportFrame)(PF_ProgPtr effect_ref, const VantrelFrameReport* report);
} VantrelTrackSuite2;

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(VantrelBlobRecord) == 52, "VantrelBlobRecord layout");
static_assert(offsetof(VantrelBlobRecord, opacity) == 44, "VantrelBlobRecord layout");
static_assert(offsetof(VantrelBlobRecord, newborn) == 48, "VantrelBlobRecord layout");
static_assert(sizeof(void*) != 8 || sizeof(VantrelFrameReport) == 56, "VantrelFrameReport layout");
static_assert(sizeof(void*) != 8 || offsetof(VantrelFrameReport, blobsCut) == 36,
              "VantrelFrameReport layout");
static_assert(sizeof(void*) != 8 || offsetof(VantrelFrameReport, trackLine) == 40,
              "VantrelFrameReport layout");
static_assert(sizeof(void*) != 8 || offsetof(VantrelFrameReport, trackFileKey) == 48,
              "VantrelFrameReport layout");
static_assert(sizeof(VantrelTrackSuite2) == 3 * sizeof(void*), "VantrelTrackSuite2 layout");
#endif
