// The mattes command: one Cryptomatte ID-matte file per frame
// (vantrel/cryptomatte.h), in which every tracked object shown in the frame
// is named "track07" after its persistent track id (vantrel/analysis/
// track_names.h: the name every export gives the track).
//
// The clip is detected and tracked persistently from its first frame, as
// `vantrel track` does, whatever Track Mode says, so a track keeps its name
// through the whole clip and takes it back when it is found again after
// being lost. Only the blobs of confirmed tracks matched in a frame get an
// id there; tentative tracks, lost tracks and pixels outside every blob
// hold none.
//
// A matte is the detection's label map brought to frame resolution: every
// frame pixel takes the blob of the detection cell it lies in (at Detection
// Quality Extreme a cell is a pixel; at coarser qualities a cell is a square
// of mapScale pixels, so mattes follow the cells' staircase edges). Coverage
// is 1 inside and 0 outside: mattes have no antialiasing.
//
// Output: an OpenEXR sequence (mattes.%04d.exr, numbered like the input's
// frames, or clip indices) or one .exr file for one frame. Existing files
// are replaced only with --force; each file appears only when complete, and
// a failure or an interruption leaves the frames already finished and says
// how many. Memory: two frames of the clip plus one encoded output file.
#pragma once

#include <cstdint>
#include <string>

#include "core/detection_result.h"
#include "vantrel/analysis/cryptomatte.h"
#include "vantrel/common/command_line.h"
#include "vantrel/common/command_options.h"

namespace vantrel::cli {

// The mattes command with its options.
Command AddMattesCommand(CLI::App& app);

int RunMattes(const std::string& input, const std::string& output, const CommandOptions& options);

// The name of the object of a persistent track.
std::string TrackMatteName(std::int32_t trackId);

// The mattes of one width x height frame from its tracked detection (blob
// ids are track ids; lost blobs and labels that name no blob get no
// object). Objects are listed by track id.
MatteFrame MatteFrameOf(const DetectionResult& detection, int width, int height);

}  // namespace vantrel::cli
