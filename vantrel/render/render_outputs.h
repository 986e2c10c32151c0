// What a render writes: the output frames' numbers and names, checked
// before anything is rendered, and the options of the sink they go to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vantrel/common/command_options.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/open_clip.h"

namespace vantrel::cli {

struct OutputFrames {
    // File numbers of the frames to write: the input sequence's own numbers,
    // or clip indices; empty for a video whose length is only estimated
    // (its frames are checked one by one as they are written).
    std::vector<std::int64_t> numbers;
    std::vector<std::string> names;  // the files they make (OutputFileNames)
    std::int64_t planned = 0;        // frames the progress counts
};

// The frames of `range` as files of `out`. Throws InputError when one image
// would hold a clip of unrecorded length, or an output is one of the input's
// files; removes what earlier renders left behind in the output folders.
OutputFrames PlanOutputFrames(const ClipSource& source, const FrameRange& range,
                              const MediaPath& out);

// A note when Render Graphics On Transparent goes to an output that cannot
// store alpha (the graphics are then written over black).
void NoteAlphaLost(const MediaPath& out, bool transparentBase, bool quiet);

// The sink of a render of `range` into `out`: size and rate, how the source
// is shown (its rotation and pixel shape, refused where the output cannot
// record them) and, from a video, its audio over the same span. The encoder
// threads and PNG level are the caller's.
SinkOptions SinkOptionsFor(const MediaPath& out, const ClipSource& source, const FrameRange& range,
                           bool force);

}  // namespace vantrel::cli
