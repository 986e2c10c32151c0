// --resume, and what an interrupted or failed render leaves behind.
//
// A resumed render keeps the output frames whose file is already there and
// complete and renders the others (an incomplete file is replaced). Each
// frame depends only on the source's frames, so the result is the same as
// that of one uninterrupted render.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "vantrel/media/clip.h"
#include "vantrel/media/media_path.h"
#include "vantrel/render/render_outputs.h"

namespace vantrel::cli {

// The clip indices (from `first`, the range's first) whose output file is
// complete: it reads back whole at the clip's size (a video: it opens and
// records its frames).
std::set<std::int64_t> KeptFrames(const MediaPath& out, const OutputFrames& frames,
                                  const ClipInfo& info, std::int64_t first);

// What the render leaves, given the files this run put in place ("31
// complete frames kept in \"out\" (--resume renders the rest)"). It holds
// copies of what it needs: the signal watcher may call it after the render
// has returned.
std::function<std::string(std::int64_t committed)> LeftBehindReport(const MediaPath& out,
                                                                    const OutputFrames& frames,
                                                                    std::int64_t keptBefore);

}  // namespace vantrel::cli
