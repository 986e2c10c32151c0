// The render driver (render_clip.h).

#include "vantrel/render/render_clip.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <OpenImageIO/imageio.h>

#include "core/choices.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/progress.h"
#include "vantrel/media/image_io.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/render/memory_budget.h"
#include "vantrel/render/render_queue.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- Rendering a clip

namespace {

// Frame `number` of --rendered, which must be the clip's size at the render depth.
Frame ReadRenderedFrame(const std::string& pattern, std::int64_t number, const ClipInfo& info,
                        Depth depth) {
    const std::string name = SequenceFileName(ParseMediaPath(pattern), number);
    if (!IdentityOf(name)) throw RenderError("--rendered: " + Quoted(name) + " is missing");
    Frame frame = ReadImage(name);
    if (frame.width != info.width || frame.height != info.height || frame.depth != depth) {
        throw RenderError("--rendered: " + Quoted(name) + " is not a " +
                          std::to_string(info.width) + "x" + std::to_string(info.height) + " " +
                          DepthName(depth) + " frame of this render");
    }
    return frame;
}

}  // namespace

namespace {

std::set<std::string> OutputFolders(const std::vector<std::string>& names) {
    std::set<std::string> folders;
    for (const std::string& name : names) {
        const std::string folder = fs::path(name).parent_path().string();
        folders.insert(folder.empty() ? "." : folder);
    }
    return folders;
}

// An existing output file that a resumed render keeps: it reads back whole
// at the clip's size (a video: it opens and records its frames).
bool OutputComplete(const MediaPath& out, const std::string& name, const ClipInfo& info,
                    std::int64_t frames) {
    if (!IdentityOf(name)) return false;
    try {
        if (out.kind == MediaKind::kVideo) {
            CheckVideoFile(name, name, frames);
            return true;
        }
        const Frame frame = ReadImage(name);
        return frame.width == info.width && frame.height == info.height;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

namespace {

// True when the output format can store alpha.
bool OutputStoresAlpha(const MediaPath& out) {
    if (out.kind == MediaKind::kVideo) return out.extension == "mov";
    auto writer = OIIO::ImageOutput::create(out.text);
    const bool alpha = writer && writer->supports("alpha");
    (void)OIIO::geterror();
    return alpha;
}

// True when some fully transparent pixel stores a colour: straight
// (unpremultiplied) alpha, whose hidden colour the colour modes see.
bool ColourUnderClearAlpha(const Frame& frame) {
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    const int size = BytesPerChannel(frame.depth);
    const std::uint8_t* p = frame.pixels.data();
    const auto zero = [&](std::size_t i) {
        const std::uint8_t* c = p + i * size;
        for (int b = 0; b < size; ++b) {
            if (c[b] != 0) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (zero(i * 4) && !(zero(i * 4 + 1) && zero(i * 4 + 2) && zero(i * 4 + 3))) return true;
    }
    return false;
}

}  // namespace

void RenderClip(PluginHost& plugin, ClipSource& source, const MediaPath& out,
                const CommandOptions& options, int framesBack, bool steppedHistory,
                const RenderSettings* settings) {
    const ClipInfo& info = source.Info();
    const FrameRange range = ParseFrames(options.frames, info, source.Path().text);
    const Depth depth = ChosenDepth(options, info.depth);
    const bool transparentBase =
        settings != nullptr && settings->renderGraphicsOn == kGraphicsOnTransparent;
    if (transparentBase && !options.quiet && !OutputStoresAlpha(out)) {
        std::fprintf(stderr,
                     "vantrel: note: Render Graphics On is Transparent, but %s cannot store "
                     "alpha: the graphics are written over black (write .mov or .png to keep the "
                     "transparency)\n",
                     Quoted(out.text).c_str());
    }
    const int pngCompression = ParsePngCompression(options.pngCompression);

    // File numbers of the frames to write: the input sequence's own numbers,
    // or clip indices. A video whose length is only estimated has them
    // checked one by one as its frames are written.
    std::vector<std::int64_t> numbers;
    const std::int64_t planned = range.lastIsExact
                                     ? range.last - range.first + 1
                                     : std::max<std::int64_t>(1, info.frameCount - range.first);
    if (range.lastIsExact) {
        for (std::int64_t i = range.first; i <= range.last; ++i) {
            numbers.push_back(info.kind == MediaKind::kSequence ? info.numbers[i] : i);
        }
    } else if (out.kind == MediaKind::kImage) {
        throw InputError(Quoted(out.text) + ": one image holds one frame, and the length of " +
                         Quoted(source.Path().text) +
                         " is not recorded in the file (choose a frame with --frames N:N)");
    }
    CheckTimeRange(info, range, source.Path().text);
    const std::vector<std::string> outputNames = OutputFileNames(out, numbers);
    CheckNotInput(source, outputNames);
    for (const std::string& folder : OutputFolders(outputNames)) RemoveStaleTemporaries(folder);

    // --resume: frames whose file is already there and complete are kept;
    // the others are rendered (an incomplete file is replaced). Each frame
    // depends only on the source's frames, so the result is the same as
    // that of one uninterrupted render.
    std::set<std::int64_t> kept;
    if (options.resume) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (OutputComplete(out, outputNames[i], info, planned)) kept.insert(range.first + i);
        }
        if (!numbers.empty() && kept.size() == numbers.size()) {
            if (!options.quiet) {
                std::fprintf(stderr, "vantrel: note: every frame of %s is already complete\n",
                             Quoted(out.text).c_str());
            }
            return;
        }
    }
    const std::string outFolder =
        fs::path(outputNames.empty() ? out.text : outputNames.front()).parent_path().string();
    const bool perFrameFiles = out.kind == MediaKind::kSequence;
    // Captures by value: the signal watcher may call it after this returns.
    auto leftBehind = [perFrameFiles, outFolder,
                       keptBefore = static_cast<std::int64_t>(kept.size())](
                          std::int64_t committed) -> std::string {
        if (!perFrameFiles) return "no output written";
        const std::int64_t frames = committed + keptBefore;
        if (frames == 0) return "no frame written";
        return std::to_string(frames) + " complete frame" + (frames == 1 ? "" : "s") + " kept in " +
               Quoted(outFolder.empty() ? "." : outFolder) + " (--resume renders the rest)";
    };
    SetInterruptReport(leftBehind);

    SinkOptions sinkOptions;
    sinkOptions.path = out;
    sinkOptions.force = options.force || options.resume;
    sinkOptions.rate = info.rate;
    sinkOptions.width = info.width;
    sinkOptions.height = info.height;
    // How the source is shown goes with it, where the output can record it.
    const bool square = info.sampleAspect.num == info.sampleAspect.den;
    if (!info.displayMatrix.empty() || !square) {
        const std::string what = !info.displayMatrix.empty()
                                     ? "is shown rotated by " +
                                           std::to_string(std::lround(info.rotationDegrees)) +
                                           " degrees (a display matrix)"
                                     : "has non-square pixels (sample aspect ratio " +
                                           std::to_string(info.sampleAspect.num) + ":" +
                                           std::to_string(info.sampleAspect.den) + ")";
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
    const double frameSeconds = static_cast<double>(info.rate.den) / info.rate.num;
    if (info.kind == MediaKind::kVideo) {
        sinkOptions.audioSource = source.Path().text;
        sinkOptions.audioStartSeconds =
            info.startSeconds + static_cast<double>(range.first) * frameSeconds;
        sinkOptions.audioTrimStart = range.first > 0;
        sinkOptions.audioEndSeconds =
            range.given && range.lastIsExact
                ? info.startSeconds + static_cast<double>(range.last + 1) * frameSeconds
                : -1.0;
    }
    // Only the frames the settings ask for are kept back, and the jobs are
    // as many as the memory limit holds.
    MemoryNeeds needs;
    needs.frameBytes =
        static_cast<std::int64_t>(info.width) * info.height * 4 * BytesPerChannel(depth);
    // A 16-bit source's frames also hold the file's values, as large again.
    if (depth == Depth::k16 && info.depth == Depth::k16) needs.frameBytes *= 2;
    needs.framesBack = framesBack;
    needs.pixels = static_cast<std::int64_t>(info.width) * info.height;
    if (out.kind == MediaKind::kVideo) needs.videoExtension = out.extension;
    needs.wantedJobs = options.jobs;
    const MemoryPlan plan =
        PlanMemory(options.memory > 0 ? options.memory : DefaultMemoryLimit(), needs,
                   Quoted(source.Path().text) + " (" + std::to_string(info.width) + "x" +
                       std::to_string(info.height) + " " + DepthName(depth) + ")");
    sinkOptions.encoderThreads = plan.encoderThreads;
    // The encoder's output depends on its thread count: a render that must
    // match one made elsewhere names it.
    if (options.encoderThreads > 0) sinkOptions.encoderThreads = options.encoderThreads;
    sinkOptions.pngCompression = pngCompression;
    ClipSink sink(sinkOptions, numbers);

    ClipTiming timing;
    timing.timeScale = static_cast<std::uint32_t>(info.rate.num);
    timing.timeStep = info.rate.den;

    QueueOptions queue;
    // --rendered: the frames were rendered elsewhere and are only encoded.
    const bool prerendered = !options.renderedFrames.empty();
    // A history the plug-in steps itself (persistent tracks, a learned
    // background) is rendered from the clip's first frame: the frames before
    // the range (and those --resume keeps) are rendered for their states
    // only and never written. Each frame continues from what the frame
    // before left in the plug-in's caches, which that frame's checkout
    // confirms, so the frame before is always held.
    queue.first = steppedHistory ? 0 : range.first;
    queue.last = range.last;
    queue.lastIsExact = range.lastIsExact;
    queue.lookback = steppedHistory ? std::max(framesBack, 1) : framesBack;
    queue.jobs = plan.jobs;
    // The files of a sequence are read independently, as many at once as frames are rendered.
    queue.readers = info.kind == MediaKind::kSequence ? plan.jobs : 1;
    // ... and the plug-in renders those frames one after another, so the
    // frame before has always stored its state and model when the next one
    // starts (with several at once, a frame could find only older ones and
    // ask for frames the window no longer holds). Image files are still
    // encoded on all jobs.
    std::mutex turnMutex;
    std::condition_variable turnTaken;
    std::int64_t turn = queue.first;  // the frame whose plug-in render may run
    struct TurnPassed {
        std::mutex& mutex;
        std::condition_variable& taken;
        std::int64_t& turn;
        std::int64_t index;
        ~TurnPassed() {
            {
                std::lock_guard<std::mutex> lock(mutex);
                turn = index + 1;
            }
            taken.notify_all();
        }
    };

    Progress progress(planned, options.quiet);
    const auto outOfMemory = [&](const std::string& file, const std::string& doing) {
        return RenderError(
            Quoted(file) + ": out of memory " + doing + " (" + std::to_string(info.width) + "x" +
            std::to_string(info.height) + " " + DepthName(depth) + ", " +
            (queue.jobs == 1 ? std::string("one frame at a time")
                             : std::to_string(queue.jobs) +
                                   " frames at once; try fewer --jobs or a lower --memory") +
            ")");
    };
    // Straight alpha: the colour under transparent pixels is detected as it
    // is stored (noted once), by every mode but Alpha.
    const bool readsColour = settings != nullptr && settings->detectionMode != kModeAlpha;
    std::atomic<bool> straightAlphaSeen{false};
    const ReadFrameFn read = [&](std::int64_t index, Frame& frame) {
        try {
            if (!source.Read(index, frame)) {
                if (range.given && range.lastIsExact && index <= range.last &&
                    index >= range.first) {
                    throw InputError(
                        Quoted(source.Path().text) + " ends after " + std::to_string(index) +
                        " frames; --frames asks for frames up to " + std::to_string(range.last));
                }
                return false;
            }
            if (frame.depth != depth) frame = ConvertDepth(frame, depth);
            // --depth 32 asks for full floats; the demo scene has no alpha.
            if (options.depth == 32) frame.sourceHalf = false;
            if (info.isDemo) frame.hasAlpha = false;
            if (frame.hasAlpha && readsColour && !straightAlphaSeen.load() &&
                ColourUnderClearAlpha(frame)) {
                straightAlphaSeen = true;
            }
            return true;
        } catch (const std::bad_alloc&) {
            throw outOfMemory(source.Path().text, "reading frame " + std::to_string(index));
        }
    };
    auto fileNumber = [&](std::int64_t index) {
        return info.kind == MediaKind::kSequence ? info.numbers[index] : index;
    };
    // Image files are encoded by the rendering threads and put in place in order.
    std::mutex encodedMutex;
    std::map<std::int64_t, std::unique_ptr<PendingFile>> encoded;
    const RenderFrameFn render = [&](std::int64_t index, const FrameGetter& frames) {
        try {
            if (kept.count(index) && !steppedHistory) return Frame{};
            Frame frame;
            if (prerendered) {
                frame = ReadRenderedFrame(options.renderedFrames, fileNumber(index), info, depth);
            } else if (steppedHistory) {
                std::unique_lock<std::mutex> lock(turnMutex);
                turnTaken.wait(lock, [&] { return turn == index; });
                lock.unlock();
                const TurnPassed passed{turnMutex, turnTaken, turn, index};
                frame = plugin.Render(index, timing, frames);
            } else {
                frame = plugin.Render(index, timing, frames);
            }
            // The output keeps what its source held.
            if (const std::shared_ptr<const Frame> in = frames(index)) {
                frame.hasAlpha = in->hasAlpha || transparentBase;
                frame.sourceHalf = in->sourceHalf;
                if (frame.depth == in->depth) frame.fileValues16 = in->fileValues16;
            }
            if (index < range.first || kept.count(index)) return Frame{};
            if (!sink.EncodesPerFrame()) return frame;
            std::unique_ptr<PendingFile> file = sink.Encode(fileNumber(index), frame);
            std::lock_guard<std::mutex> lock(encodedMutex);
            encoded[index] = std::move(file);
            return Frame{};
        } catch (const std::bad_alloc&) {
            throw outOfMemory(out.text, "rendering frame " + std::to_string(index));
        }
    };
    const TakeFrameFn take = [&](std::int64_t index, Frame&& frame) {
        if (index < range.first) return;  // rendered for its track state only
        if (kept.count(index)) {
            progress.FrameDone();
            return;
        }
        if (sink.EncodesPerFrame()) {
            std::unique_ptr<PendingFile> file;
            {
                std::lock_guard<std::mutex> lock(encodedMutex);
                auto it = encoded.find(index);
                file = std::move(it->second);
                encoded.erase(it);
            }
            sink.Place(std::move(file));
        } else {
            sink.Write(fileNumber(index), frame);
        }
        progress.FrameDone();
    };
    QueueResult result;
    try {
        result = RunRenderQueue(queue, read, render, take, &CancelFlag());
        if (result.rendered == 0) {
            throw InputError(Quoted(source.Path().text) + ": has no frames to render");
        }
        sink.Finish();
    } catch (const InputError& e) {
        if (!perFrameFiles) throw;
        throw InputError(std::string(e.what()) + "; " + leftBehind(CommittedFiles()));
    } catch (const RenderError& e) {
        if (!perFrameFiles) throw;
        throw RenderError(std::string(e.what()) + "; " + leftBehind(CommittedFiles()));
    }
    progress.Clear();

    if (!options.quiet) {
        for (const std::string& note : source.Notes())
            std::fprintf(stderr, "vantrel: note: %s\n", note.c_str());
        for (const std::string& note : sink.Notes())
            std::fprintf(stderr, "vantrel: note: %s\n", note.c_str());
        if (straightAlphaSeen) {
            std::fprintf(
                stderr,
                "vantrel: note: %s stores colour under fully transparent pixels (straight "
                "alpha); Detection Mode %s detects that colour as stored (premultiply the "
                "source, or use Detection Mode Alpha, to leave transparent areas out)\n",
                Quoted(source.Path().text).c_str(),
                kDetectionModeChoices[std::clamp<std::int32_t>(settings->detectionMode, 0,
                                                               static_cast<std::int32_t>(std::size(
                                                                   kDetectionModeChoices)) -
                                                                   1)]
                    .text);
        }
        const double seconds = progress.Seconds();
        std::fprintf(
            stderr,
            "vantrel: rendered %lld frame%s, %dx%d %s at %s fps, in %.1f s (%.1f fps) to %s\n",
            static_cast<long long>(result.rendered), result.rendered == 1 ? "" : "s", info.width,
            info.height, DepthName(depth), RateText(info.rate).c_str(), seconds,
            seconds > 0 ? static_cast<double>(result.rendered) / seconds : 0.0, out.text.c_str());
    }
}

}  // namespace vantrel::cli
