// --resume and what a render leaves behind (render_resume.h).

#include "vantrel/render/render_resume.h"

#include <exception>
#include <filesystem>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"
#include "vantrel/media/image_io.h"
#include "vantrel/media/video_io.h"

namespace vantrel::cli {

namespace {

// Any exception while opening or reading the output counts as incomplete, so a damaged file leads
// to false here instead of ending the run.
bool OutputComplete(const MediaPath& out, const std::string& name, const ClipInfo& info,
                    std::int64_t frames) {
    if (!IdentityOf(name)) return false;
    try {
        if (out.kind == MediaKind::kVideo) {
            // Only an exception marks the video as incomplete; nothing else from this call is
            // looked at.
            CheckVideoFile(name, name, frames);
            return true;
        }
        const Frame frame = ReadImage(name);
        // A readable image of another size is refused too: 1280x720 does not count for a 1920x1080
        // clip.
        return frame.width == info.width && frame.height == info.height;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::set<std::int64_t> KeptFrames(const MediaPath& out, const OutputFrames& frames,
                                  const ClipInfo& info, std::int64_t first) {
    std::set<std::int64_t> kept;
    // The loop counts numbers but indexes names, so names must hold at least as many entries.
    for (std::size_t i = 0; i < frames.numbers.size(); ++i) {
        // Position i stands for clip index first + i: with first 100, the fourth name yields 103.
        if (OutputComplete(out, frames.names[i], info, frames.planned)) kept.insert(first + i);
    }
    return kept;
}

std::function<std::string(std::int64_t committed)> LeftBehindReport(const MediaPath& out,
                                                                    const OutputFrames& frames,
                                                                    std::int64_t keptBefore) {
    // A bare file name has an empty parent path, which the message shows as ".".
    const std::string outFolder =
        std::filesystem::path(frames.names.empty() ? out.text : frames.names.front())
            .parent_path()
            .string();
    const bool perFrameFiles = out.kind == MediaKind::kSequence;
    return [perFrameFiles, outFolder, keptBefore](std::int64_t committed) -> std::string {
        if (!perFrameFiles) return "no output written";
        // The committed count covers this run alone, so 12 committed plus 19 kept earlier reports
        // 31.
        const std::int64_t frames = committed + keptBefore;
        if (frames == 0) return "no frame written";
        return std::to_string(frames) + " complete frame" + (frames == 1 ? "" : "s") + " kept in " +
               Quoted(outFolder.empty() ? "." : outFolder) + " (--resume renders the rest)";
    };
}

}  // namespace vantrel::cli
