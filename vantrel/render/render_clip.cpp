// The render driver (render_clip.h).
//
// Sections:
//   Memory and queue
//   Frames through the plug-in
//   The render

#include "vantrel/render/render_clip.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/choices.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/common/output_file.h"
#include "vantrel/common/progress.h"
#include "vantrel/media/image_io.h"
#include "vantrel/render/memory_budget.h"
#include "vantrel/render/render_outputs.h"
#include "vantrel/render/render_queue.h"
#include "vantrel/render/render_resume.h"

namespace vantrel::cli {

namespace {

// ---------------------------------------------------------------- Memory and queue

// Only the frames the settings ask for are kept back, and the jobs are as
// many as the memory limit holds.
MemoryPlan PlanRenderMemory(const OpenedClip& clip, const MediaPath& out,
                            const CommandOptions& options, int framesBack, std::int64_t heldBytes) {
    const ClipInfo& info = clip.Info();
    MemoryNeeds needs;
    needs.frameBytes = HeldFrameBytes(info.width, info.height, clip.depth, info.depth);
    needs.framesBack = framesBack;
    needs.pixels = static_cast<std::int64_t>(info.width) * info.height;
    if (out.kind == MediaKind::kVideo) needs.videoExtension = out.extension;
    needs.wantedJobs = options.jobs;
    needs.heldBytes = heldBytes;
    return PlanMemory(MemoryLimit(options.memory), needs,
                      Quoted(clip.source->Path().text) + " (" + std::to_string(info.width) + "x" +
                          std::to_string(info.height) + " " + DepthName(clip.depth) + ")");
}

QueueOptions QueueFor(const OpenedClip& clip, const MemoryPlan& plan, int framesBack,
                      bool steppedHistory) {
    QueueOptions queue;
    // A history the plug-in steps itself (persistent tracks, a learned
    // background) is rendered from the clip's first frame: the frames before
    // the range (and those --resume keeps) are rendered for their states
    // only and never written. Each frame continues from what the frame
    // before left in the plug-in's caches, which that frame's checkout
    // confirms, so the frame before is always held.
    queue.first = steppedHistory ? 0 : clip.range.first;
    queue.last = clip.range.last;
    queue.lastIsExact = clip.range.lastIsExact;
    queue.lookback = steppedHistory ? std::max(framesBack, 1) : framesBack;
    queue.jobs = plan.jobs;
    // The files of a sequence are read independently, as many at once as frames are rendered.
    queue.readers = clip.Info().kind == MediaKind::kSequence ? plan.jobs : 1;
    return queue;
}

// ---------------------------------------------------------------- Frames through the plug-in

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

// The three steps of the render queue for one clip: read a source frame,
// render it through the plug-in (or read it from --rendered), hand it to
// the sink in order.
class FrameSteps {
public:
    struct Setup {
        PluginHost& plugin;
        OpenedClip& clip;
        const MediaPath& out;
        const CommandOptions& options;
        const RenderSettings* settings;
        bool steppedHistory;
        const std::set<std::int64_t>& kept;
        ClipSink& sink;
        Progress& progress;
        const QueueOptions& queue;
    };

    explicit FrameSteps(const Setup& s)
        : s_(s),
          info_(s.clip.Info()),
          transparentBase_(s.settings != nullptr &&
                           s.settings->renderGraphicsOn == kGraphicsOnTransparent),
          readsColour_(s.settings != nullptr && s.settings->detectionMode != kModeAlpha),
          turn_(s.queue.first) {
        timing_.timeScale = static_cast<std::uint32_t>(info_.rate.num);
        timing_.timeStep = info_.rate.den;
    }

    bool Read(std::int64_t index, Frame& frame) {
        const FrameRange& range = s_.clip.range;
        try {
            if (!s_.clip.source->Read(index, frame)) {
                if (range.given && range.lastIsExact && index <= range.last &&
                    index >= range.first) {
                    throw InputError(Quoted(SourceName()) + " ends after " + std::to_string(index) +
                                     " frames; --frames asks for frames up to " +
                                     std::to_string(range.last));
                }
                return false;
            }
            if (frame.depth != s_.clip.depth) frame = ConvertDepth(frame, s_.clip.depth);
            // --depth 32 asks for full floats; the demo scene has no alpha.
            if (s_.options.depth == 32) frame.sourceHalf = false;
            if (info_.isDemo) frame.hasAlpha = false;
            // Straight alpha: the colour under transparent pixels is detected
            // as it is stored (noted once), by every mode but Alpha.
            if (frame.hasAlpha && readsColour_ && !straightAlphaSeen_.load() &&
                ColourUnderClearAlpha(frame)) {
                straightAlphaSeen_ = true;
            }
            return true;
        } catch (const std::bad_alloc&) {
            throw OutOfMemory(SourceName(), "reading frame " + std::to_string(index));
        }
    }

    Frame Render(std::int64_t index, const FrameGetter& frames) {
        try {
            const bool kept = s_.kept.count(index) != 0;
            if (kept && !s_.steppedHistory) return Frame{};
            Frame frame = PluginFrame(index, frames);
            // The output keeps what its source held.
            if (const std::shared_ptr<const Frame> in = frames(index)) {
                frame.hasAlpha = in->hasAlpha || transparentBase_;
                frame.sourceHalf = in->sourceHalf;
                if (frame.depth == in->depth) frame.fileValues16 = in->fileValues16;
            }
            if (index < s_.clip.range.first || kept) return Frame{};
            if (!s_.sink.EncodesPerFrame()) return frame;
            // Image files are encoded by the rendering threads and put in place in order.
            std::unique_ptr<PendingFile> file = s_.sink.Encode(FileNumber(index), frame);
            std::lock_guard<std::mutex> lock(encodedMutex_);
            encoded_[index] = std::move(file);
            return Frame{};
        } catch (const std::bad_alloc&) {
            throw OutOfMemory(s_.out.text, "rendering frame " + std::to_string(index));
        }
    }

    void Take(std::int64_t index, Frame&& frame) {
        if (index < s_.clip.range.first) return;  // rendered for its track state only
        if (s_.kept.count(index)) {
            s_.progress.FrameDone();
            return;
        }
        if (s_.sink.EncodesPerFrame()) {
            std::unique_ptr<PendingFile> file;
            {
                std::lock_guard<std::mutex> lock(encodedMutex_);
                auto it = encoded_.find(index);
                file = std::move(it->second);
                encoded_.erase(it);
            }
            s_.sink.Place(std::move(file));
        } else {
            s_.sink.Write(FileNumber(index), frame);
        }
        s_.progress.FrameDone();
    }

    bool StraightAlphaSeen() const { return straightAlphaSeen_.load(); }

private:
    // Passes the plug-in's turn on to the next frame when a render ends,
    // however it ends.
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

    Frame PluginFrame(std::int64_t index, const FrameGetter& frames) {
        // --rendered: the frames were rendered elsewhere and are only encoded.
        if (!s_.options.renderedFrames.empty()) {
            return ReadRenderedFrame(s_.options.renderedFrames, FileNumber(index), info_,
                                     s_.clip.depth);
        }
        if (!s_.steppedHistory) return s_.plugin.Render(index, timing_, frames);
        // A stepped history renders its frames one after another, so the
        // frame before has always stored its state and model when the next
        // one starts (with several at once, a frame could find only older
        // ones and ask for frames the window no longer holds). Image files
        // are still encoded on all jobs.
        std::unique_lock<std::mutex> lock(turnMutex_);
        turnTaken_.wait(lock, [&] { return turn_ == index; });
        lock.unlock();
        const TurnPassed passed{turnMutex_, turnTaken_, turn_, index};
        return s_.plugin.Render(index, timing_, frames);
    }

    std::int64_t FileNumber(std::int64_t index) const {
        return info_.kind == MediaKind::kSequence ? info_.numbers[index] : index;
    }

    const std::string& SourceName() const { return s_.clip.source->Path().text; }

    RenderError OutOfMemory(const std::string& file, const std::string& doing) const {
        const int jobs = s_.queue.jobs;
        return RenderError(
            Quoted(file) + ": out of memory " + doing + " (" + std::to_string(info_.width) + "x" +
            std::to_string(info_.height) + " " + DepthName(s_.clip.depth) + ", " +
            (jobs == 1
                 ? std::string("one frame at a time")
                 : std::to_string(jobs) + " frames at once; try fewer --jobs or a lower --memory") +
            ")");
    }

    Setup s_;
    const ClipInfo& info_;
    const bool transparentBase_;
    const bool readsColour_;
    ClipTiming timing_;
    std::atomic<bool> straightAlphaSeen_{false};
    std::mutex turnMutex_;
    std::condition_variable turnTaken_;
    std::int64_t turn_;  // the frame whose plug-in render may run
    std::mutex encodedMutex_;
    std::map<std::int64_t, std::unique_ptr<PendingFile>> encoded_;
};

// ---------------------------------------------------------------- The render

// The notes on the source and the output, and the summary line.
void PrintSummary(const OpenedClip& clip, const MediaPath& out, const ClipSink& sink,
                  const RenderSettings* settings, bool straightAlphaSeen, std::int64_t rendered,
                  double seconds) {
    const ClipSource& source = *clip.source;
    const ClipInfo& info = clip.Info();
    for (const std::string& note : source.Notes())
        std::fprintf(stderr, "vantrel: note: %s\n", PrintableText(note).c_str());
    for (const std::string& note : sink.Notes())
        std::fprintf(stderr, "vantrel: note: %s\n", PrintableText(note).c_str());
    if (straightAlphaSeen) {
        std::fprintf(
            stderr,
            "vantrel: note: %s stores colour under fully transparent pixels (straight "
            "alpha); Detection Mode %s detects that colour as stored (premultiply the "
            "source, or use Detection Mode Alpha, to leave transparent areas out)\n",
            Quoted(source.Path().text).c_str(),
            kDetectionModeChoices[std::clamp<std::int32_t>(
                                      settings->detectionMode, 0,
                                      static_cast<std::int32_t>(std::size(kDetectionModeChoices)) -
                                          1)]
                .text);
    }
    std::fprintf(stderr,
                 "vantrel: rendered %lld frame%s, %dx%d %s at %s fps, in %.1f s (%.1f fps) to %s\n",
                 static_cast<long long>(rendered), rendered == 1 ? "" : "s", info.width,
                 info.height, DepthName(clip.depth), RateText(info.rate).c_str(), seconds,
                 seconds > 0 ? static_cast<double>(rendered) / seconds : 0.0,
                 PrintableText(out.text).c_str());
}

}  // namespace

void RenderClip(PluginHost& plugin, OpenedClip& clip, const MediaPath& out,
                const CommandOptions& options, int framesBack, bool steppedHistory,
                const RenderSettings* settings, std::int64_t heldBytes) {
    const ClipSource& source = *clip.source;
    NoteAlphaLost(out, settings != nullptr && settings->renderGraphicsOn == kGraphicsOnTransparent,
                  options.quiet);
    const int pngCompression = ParsePngCompression(options.pngCompression);
    const OutputFrames frames = PlanOutputFrames(source, clip.range, out);

    std::set<std::int64_t> kept;
    if (options.resume) {
        kept = KeptFrames(out, frames, clip.Info(), clip.range.first);
        if (!frames.numbers.empty() && kept.size() == frames.numbers.size()) {
            if (!options.quiet) {
                std::fprintf(stderr, "vantrel: note: every frame of %s is already complete\n",
                             Quoted(out.text).c_str());
            }
            return;
        }
    }
    const auto leftBehind = LeftBehindReport(out, frames, static_cast<std::int64_t>(kept.size()));
    SetInterruptReport(leftBehind);

    SinkOptions sinkOptions =
        SinkOptionsFor(out, source, clip.range, options.force || options.resume);
    const MemoryPlan plan = PlanRenderMemory(clip, out, options, framesBack, heldBytes);
    sinkOptions.encoderThreads = plan.encoderThreads;
    // The encoder's output depends on its thread count: a render that must
    // match one made elsewhere names it.
    if (options.encoderThreads > 0) sinkOptions.encoderThreads = options.encoderThreads;
    sinkOptions.pngCompression = pngCompression;
    ClipSink sink(sinkOptions, frames.numbers);

    const QueueOptions queue = QueueFor(clip, plan, framesBack, steppedHistory);
    Progress progress(frames.planned, options.quiet);
    FrameSteps steps(
        {plugin, clip, out, options, settings, steppedHistory, kept, sink, progress, queue});
    const ReadFrameFn read = [&](std::int64_t index, Frame& frame) {
        return steps.Read(index, frame);
    };
    const RenderFrameFn render = [&](std::int64_t index, const FrameGetter& getter) {
        return steps.Render(index, getter);
    };
    const TakeFrameFn take = [&](std::int64_t index, Frame&& frame) {
        steps.Take(index, std::move(frame));
    };
    const bool perFrameFiles = out.kind == MediaKind::kSequence;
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
        PrintSummary(clip, out, sink, settings, steps.StraightAlphaSeen(), result.rendered,
                     progress.Seconds());
    }
}

}  // namespace vantrel::cli
