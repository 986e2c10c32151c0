// What a render writes (render_outputs.h).

#include "vantrel/render/render_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include <OpenImageIO/imageio.h>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

// A set, so a sequence of a thousand frames in one folder yields that folder once. A bare name
// such as frame.png has an empty parent path and counts as ".", the current folder.
std::set<std::string> OutputFolders(const std::vector<std::string>& names) {
    std::set<std::string> folders;
    for (const std::string& name : names) {
        const std::string folder = fs::path(name).parent_path().string();
        folders.insert(folder.empty() ? "." : folder);
    }
    return folders;
}

// True when the output format can store alpha.
bool OutputStoresAlpha(const MediaPath& out) {
    // Videos are judged by extension alone, and of these only .mov counts as storing alpha.
    if (out.kind == MediaKind::kVideo) return out.extension == "mov";
    // The writer is created only to ask what its format supports; no file is opened. When there is
    // none for the name the pointer is null, which counts as no alpha, and the pending error text
    // is fetched and dropped.
    auto writer = OIIO::ImageOutput::create(out.text);
    const bool alpha = writer && writer->supports("alpha");
    (void)OIIO::geterror();
    return alpha;
}

}  // namespace

OutputFrames PlanOutputFrames(const ClipSource& source, const FrameRange& range,
                              const MediaPath& out) {
    const ClipInfo& info = source.Info();
    OutputFrames frames;
    // Both ends are included, so 10 to 19 plans 10 frames. With an estimated length of 300 and a
    // start at 100 it plans 200, and at least 1 however far off the estimate is.
    frames.planned = range.lastIsExact ? range.last - range.first + 1
                                       : std::max<std::int64_t>(1, info.frameCount - range.first);
    // With an inexact end, `numbers` stays empty and the checks below have no frame numbers to
    // work from.
    if (range.lastIsExact) {
        for (std::int64_t i = range.first; i <= range.last; ++i) {
            frames.numbers.push_back(info.kind == MediaKind::kSequence ? info.numbers[i] : i);
        }
    } else if (out.kind == MediaKind::kImage) {
        throw InputError(Quoted(out.text) + ": one image holds one frame, and the length of " +
                         Quoted(source.Path().text) +
                         " is not recorded in the file (choose a frame with --frames N:N)");
    }
    frames.names = OutputFileNames(out, frames.numbers);
    // This comes before the clean-up, so a render refused for writing over its input removes
    // nothing.
    CheckNotInput(source, frames.names);
    for (const std::string& folder : OutputFolders(frames.names)) RemoveStaleTemporaries(folder);
    return frames;
}

void NoteAlphaLost(const MediaPath& out, bool transparentBase, bool quiet) {
    // The cheap conditions come first, so a writer is created only when a note could be due.
    if (transparentBase && !quiet && !OutputStoresAlpha(out)) {
        std::fprintf(stderr,
                     "vantrel: note: Render Graphics On is Transparent, but %s cannot store "
                     "alpha: the graphics are written over black (write .mov or .png to keep the "
                     "transparency)\n",
                     Quoted(out.text).c_str());
    }
}

SinkOptions SinkOptionsFor(const MediaPath& out, const ClipSource& source, const FrameRange& range,
                           bool force) {
    const ClipInfo& info = source.Info();
    SinkOptions sinkOptions;
    sinkOptions.path = out;
    sinkOptions.force = force;
    sinkOptions.rate = info.rate;
    sinkOptions.width = info.width;
    sinkOptions.height = info.height;
    // How the source is shown goes with it, where the output can record it.
    const bool square = info.sampleAspect.num == info.sampleAspect.den;
    if (!info.displayMatrix.empty() || !square) {
        // The matrix takes precedence in the wording: a source that is both rotated and non-square
        // is described as rotated, though both values are passed on below.
        const std::string what = !info.displayMatrix.empty()
                                     ? "is shown rotated by " +
                                           std::to_string(std::lround(info.rotationDegrees)) +
                                           " degrees (a display matrix)"
                                     : "has non-square pixels (sample aspect ratio " +
                                           std::to_string(info.sampleAspect.num) + ":" +
                                           std::to_string(info.sampleAspect.den) + ")";
        // Images can record neither property. A .webm is refused only for a rotation; non-square
        // pixels alone pass.
        if (out.kind != MediaKind::kVideo ||
            (!info.displayMatrix.empty() && out.extension == "webm")) {
            throw InputError(Quoted(source.Path().text) + ": " + what + ", which " +
                             (out.kind == MediaKind::kVideo ? std::string(".webm files")
                                                            : std::string("image files")) +
                             " cannot record; write .mp4 or .mov");
        }
        sinkOptions.displayMatrix = info.displayMatrix;
        sinkOptions.sampleAspect = info.sampleAspect;
    }
    // Seconds per frame is the rate turned over: 30000/1001 gives about 0.0334.
    const double frameSeconds = static_cast<double>(info.rate.den) / info.rate.num;
    if (info.kind == MediaKind::kVideo) {
        sinkOptions.audioSource = source.Path().text;
        // Audio times count from the source's own start. With startSeconds 0.5 at 30 frames per
        // second, a range from frame 60 begins at 2.5 seconds.
        sinkOptions.audioStartSeconds =
            info.startSeconds + static_cast<double>(range.first) * frameSeconds;
        sinkOptions.audioTrimStart = range.first > 0;
        // The end is where the last frame stops showing, hence the + 1: in that clip, last frame
        // 89 ends at 3.5 seconds. Without a given range and an exact end it is -1, meaning no end
        // is set.
        sinkOptions.audioEndSeconds =
            range.given && range.lastIsExact
                ? info.startSeconds + static_cast<double>(range.last + 1) * frameSeconds
                : -1.0;
    }
    return sinkOptions;
}

}  // namespace vantrel::cli
