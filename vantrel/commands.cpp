// The render, params, demo and about commands, and what they share.
//
// Sections:
//   Option parsing helpers (rate, frame range, parameters)
//   Rendering a clip (shared by render and demo)
//   Commands

#include "vantrel/commands.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <sstream>
#include <thread>

#include <OpenImageIO/imageio.h>

#include "clip/frame_needs.h"
#include "core/choices.h"
#include "detect/detect_and_track.h"
#include "detect/track_file.h"
#include "params/settings_key.h"
#include "vantrel/cli_error.h"
#include "vantrel/clip.h"
#include "vantrel/command_support.h"
#include "vantrel/demo_scene.h"
#include "vantrel/detection_pass.h"
#include "vantrel/ffmpeg_chain.h"
#include "vantrel/image_io.h"
#include "vantrel/install_paths.h"
#include "vantrel/interrupt.h"
#include "vantrel/memory_budget.h"
#include "vantrel/output_file.h"
#include "vantrel/param_values.h"
#include "vantrel/plugin_host.h"
#include "vantrel/progress.h"
#include "vantrel/render_queue.h"
#include "vantrel/showcase_preset.h"
#include "vantrel/text_output.h"
#include "vantrel/track_export.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

std::atomic<bool>& CancelFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

// ---------------------------------------------------------------- Option parsing helpers

Rate ParseRate(const std::string& text) {
    if (text.empty()) return Rate{30, 1};
    const std::string origin = "--fps " + Quoted(text);
    const std::size_t slash = text.find('/');
    long long num = 0, den = 1;
    if (slash != std::string::npos) {
        char* end = nullptr;
        num = std::strtoll(text.c_str(), &end, 10);
        const bool numOk = end == text.c_str() + slash;
        den = std::strtoll(text.c_str() + slash + 1, &end, 10);
        if (!numOk || *end != 0 || slash + 1 == text.size()) {
            throw InputError(origin + ": write a rate as 30, 29.97 or 30000/1001");
        }
    } else {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != 0 || !std::isfinite(value)) {
            throw InputError(origin + ": write a rate as 30, 29.97 or 30000/1001");
        }
        if (!(value > 0.0 && value <= 1000.0)) {
            throw InputError(origin + ": the rate must be above 0 and at most 1000");
        }
        // The NTSC rates written as decimals (23.976, 29.97, 59.94, ...).
        const double ntsc = std::round(value * 1.001);
        if (std::fabs(value - ntsc * 1000.0 / 1001.0) < 0.006 && std::fabs(value - ntsc) > 0.01) {
            num = static_cast<long long>(ntsc) * 1000;
            den = 1001;
        } else {
            num = std::llround(value * 1000.0);
            den = 1000;
        }
    }
    if (num <= 0 || den <= 0 || num > 1000000000 || den > 1000000000 ||
        static_cast<double>(num) / static_cast<double>(den) > 1000.0) {
        throw InputError(origin + ": the rate must be above 0 and at most 1000 frames per second");
    }
    // Slower rates leave the plug-in's 32-bit time after a handful of
    // frames, and video files cannot record them.
    if (static_cast<double>(num) / static_cast<double>(den) < 0.001) {
        throw InputError(origin + ": the rate must be at least 0.001 frames per second");
    }
    const long long g = std::gcd(num, den);
    return Rate{static_cast<std::int32_t>(num / g), static_cast<std::int32_t>(den / g)};
}

std::string RateText(Rate rate) {
    if (rate.den == 1) return std::to_string(rate.num);
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d (%.3f)", rate.num, rate.den,
                  static_cast<double>(rate.num) / rate.den);
    return text;
}

FrameRange ParseFrames(const std::string& text, const ClipInfo& info, const std::string& clipName) {
    FrameRange range;
    const std::int64_t count = info.frameCount;
    if (text.empty()) {
        range.first = 0;
        range.last = info.countExact ? count - 1 : std::numeric_limits<std::int64_t>::max() / 4;
        range.lastIsExact = info.countExact;
        return range;
    }
    const std::string origin = "--frames " + Quoted(text);
    auto parse = [&](const std::string& part, std::int64_t& value) {
        if (part.empty() || part.size() > 15 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            throw InputError(origin + ": write FIRST:LAST with 0-based frame numbers, e.g. 0:99");
        }
        value = std::stoll(part);
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        parse(text, range.first);
        range.last = range.first;
    } else {
        const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
        if (a.empty())
            range.first = 0;
        else
            parse(a, range.first);
        if (b.empty()) {
            range.last = info.countExact ? count - 1 : std::numeric_limits<std::int64_t>::max() / 4;
            range.lastIsExact = info.countExact;
        } else {
            parse(b, range.last);
        }
    }
    range.given = true;
    if (range.first > range.last) {
        throw InputError(origin + ": the first frame comes after the last");
    }
    if (info.countExact && range.first >= count) {
        throw InputError(
            origin + ": " + Quoted(clipName) + " has " + std::to_string(count) +
            (count == 1 ? " frame (0)" : " frames (0 to " + std::to_string(count - 1) + ")"));
    }
    if (info.countExact && range.last >= count) {
        throw InputError(
            origin + ": " + Quoted(clipName) + " has " + std::to_string(count) +
            (count == 1 ? " frame (0)" : " frames (0 to " + std::to_string(count - 1) + ")"));
    }
    return range;
}

ParamTable BuildParams(const PluginHost& plugin, const CommandOptions& options,
                       const char* builtInPreset) {
    ParamTable params(plugin.Definitions());
    if (builtInPreset) params.LoadPresetText(builtInPreset, "built-in showcase preset");
    for (const std::string& preset : options.presets) params.LoadPreset(FindPreset(preset));
    for (const std::string& set : options.sets) params.SetFromArgument(set);
    return params;
}

Depth ChosenDepth(const CommandOptions& options, Depth own) {
    switch (options.depth) {
        case 8:
            return Depth::k8;
        case 16:
            return Depth::k16;
        case 32:
            return Depth::k32;
        default:
            return own;
    }
}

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

void CheckTimeRange(const ClipInfo& info, const FrameRange& range, const std::string& clipName) {
    // The plug-in's times are 32-bit: frame index times the frame duration.
    const std::int64_t last = range.lastIsExact ? range.last : info.frameCount - 1;
    const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    if (last >= 0 && static_cast<double>(last) * info.rate.den > static_cast<double>(limit)) {
        const std::int64_t frames = limit / info.rate.den + 1;
        throw InputError(Quoted(clipName) + ": frame " + std::to_string(last) +
                         " lies beyond the plug-in's time range at " + RateText(info.rate) +
                         " fps, which holds " + std::to_string(frames) +
                         (frames == 1 ? " frame" : " frames") +
                         (info.kind == MediaKind::kVideo ? " (choose frames with --frames)"
                                                         : " (use --frames, or another --fps)"));
    }
}

void CheckNotInput(const ClipSource& source, const std::vector<std::string>& outputNames) {
    const ClipInfo& info = source.Info();
    if (info.isDemo) return;
    // Files are compared by identity (device and inode), so that no other
    // name of an input file (a link, a second mount of its folder) passes.
    std::set<FileIdentity> inputs;
    if (info.kind == MediaKind::kSequence) {
        for (std::int64_t n : info.numbers) {
            if (auto id = IdentityOf(SequenceFileName(source.Path(), n))) inputs.insert(*id);
        }
    } else if (auto id = IdentityOf(source.Path().text)) {
        inputs.insert(*id);
    }
    for (const std::string& name : outputNames) {
        const std::optional<FileIdentity> id = IdentityOf(name);
        if ((id && inputs.count(*id)) ||
            (info.kind != MediaKind::kSequence && SameFile(name, source.Path().text))) {
            throw InputError(Quoted(name) + ": the output would overwrite the input");
        }
    }
}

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

bool StepsHistory(const RenderSettings& settings, bool trackStatesGiven, bool plateGiven) {
    const FrameNeeds needs = NeedsOfFrame(settings, ClipTime{}, plateGiven);
    return (needs.persistent && !trackStatesGiven) || needs.learnsBackground;
}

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

// ---------------------------------------------------------------- Commands

int RunRender(const std::string& input, const std::string& output, const CommandOptions& options) {
    const MediaPath in = ParseInputPath(input);
    const MediaPath out = ParseOutputPath(output, in.kind);
    if (in.kind == MediaKind::kVideo && !options.fps.empty()) {
        throw InputError("--fps " + Quoted(options.fps) + ": " + Quoted(input) +
                         " is a video and keeps its own frame rate");
    }
    const Rate rate = ParseRate(options.fps);
    PluginHost plugin(FindPlugin(options.plugin));
    const ParamTable params = BuildParams(plugin, options, nullptr);
    plugin.SetValues(params.Values());
    const std::shared_ptr<const Frame> plate = ReadPlate(options.plate);
    plugin.SetPlate(plate);
    ClipSource source(in, rate, options.strict);
    const Rate clipRate = source.Info().rate;
    const RenderSettings settings =
        SettingsOfRequests(params, clipRate, source.Info().width, source.Info().height);
    const std::uint64_t fileKey =
        TrackFileKey(settings, PlateHash(plate.get(), ChosenDepth(options, source.Info().depth)));
    const bool persistent = TracksPersistently(settings);
    std::vector<std::string> trackLines;
    // --data: the states are computed once, by the track pass (or read from
    // --tracks); the render draws from them and the data is written from them.
    TrackedClip data;
    if (!options.dataFile.empty()) {
        const std::string format = DataFormatOf(options.dataFile, options.dataFormat);
        if (!persistent || !settings.trackIds) {
            throw InputError("--data " + Quoted(options.dataFile) +
                             ": the settings do not track persistently (set Track "
                             "Mode=Persistent and Track IDs=on)");
        }
        for (const std::string& name : CsvFileNames(options.dataFile)) {
            if (format == "json" && name != options.dataFile) continue;
            CheckOutputPath(name, options.force || options.resume);
            CheckNotInput(source, {name});
        }
        if (options.tracksFile.empty()) {
            data = TrackClip(input, options);
            if (data.header.settingsKey != fileKey) {
                throw RenderError("--data " + Quoted(options.dataFile) +
                                  ": the track pass keyed its states differently from the render");
            }
            for (std::size_t n = 0; n < data.frames.size(); ++n) {
                trackLines.push_back(
                    WriteTrackFrameLine(static_cast<std::int32_t>(n), data.frames[n]));
            }
        }
    }
    if (!options.tracksFile.empty()) {
        trackLines =
            ReadTrackLines(options.tracksFile, source.Info(), persistent, fileKey);
        if (!options.dataFile.empty()) {
            data.header = TrackFileHeader{source.Info().width, source.Info().height,
                                          fileKey};
            for (const std::string& line : trackLines) {
                std::int32_t index = 0;
                data.frames.emplace_back();
                ReadTrackFrameLine(line, index, data.frames.back());
            }
        }
    }
    if (!trackLines.empty()) plugin.SetTrackLines(&trackLines, TrackingSettingsKey(settings));
    // With the states at hand the frames before --frames need no render
    // (unless a background is learned).
    RenderClip(plugin, source, out, options, FramesBackNeeded(settings),
               StepsHistory(settings, !trackLines.empty(), plate != nullptr) &&
                   options.renderedFrames.empty(),
               &settings);
    plugin.SetTrackLines(nullptr, 0);
    if (!options.dataFile.empty()) {
        // Exactly the rendered frames: those of --frames.
        const FrameRange range = ParseFrames(options.frames, source.Info(), input);
        WriteTrackData(options.dataFile, DataFormatOf(options.dataFile, options.dataFormat),
                       data.header, data.frames, range.first, range.last, clipRate,
                       options.force || options.resume);
    }
    return kExitOk;
}

std::vector<std::string> ReadTrackLines(const std::string& path, const ClipInfo& info,
                                        bool persistent, std::uint64_t fileKey) {
    const std::string name = Quoted(path);
    if (!persistent) {
        throw InputError("--tracks " + name +
                         ": the settings do not track persistently (set Track Mode=Persistent "
                         "and Track IDs=on)");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(name + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    TrackFileHeader header;
    std::vector<TrackFrame> frames;
    const std::string problem = ReadTrackFile(text.str(), header, frames);
    if (!problem.empty()) throw InputError(name + ": " + problem);
    if (header.width != info.width || header.height != info.height) {
        throw InputError(name + ": made for " + std::to_string(header.width) + "x" +
                         std::to_string(header.height) + " frames, the clip's are " +
                         std::to_string(info.width) + "x" + std::to_string(info.height));
    }
    if (header.settingsKey != fileKey) {
        throw InputError(name +
                         ": made with other detection or tracking settings, or another Clean "
                         "Plate (run vantrel track with the settings of this render)");
    }
    std::vector<std::string> lines;
    lines.reserve(frames.size());
    for (std::size_t n = 0; n < frames.size(); ++n) {
        lines.push_back(WriteTrackFrameLine(static_cast<std::int32_t>(n), frames[n]));
    }
    return lines;
}

int RunDemo(const std::string& output, const CommandOptions& options) {
    if (!options.fps.empty()) throw InputError("--fps: the demo runs at 30 frames per second");
    const MediaPath out = ParseOutputPath(output, MediaKind::kVideo);
    PluginHost plugin(FindPlugin(options.plugin));
    // The showcase look unless presets of one's own are given.
    const ParamTable params =
        BuildParams(plugin, options, options.presets.empty() ? kShowcasePreset : nullptr);
    plugin.SetValues(params.Values());
    const std::shared_ptr<const Frame> plate = ReadPlate(options.plate);
    plugin.SetPlate(plate);
    std::unique_ptr<ClipSource> source = ClipSource::Demo(kDemoFrameCount);
    const Rate clipRate = source->Info().rate;
    const RenderSettings settings =
        SettingsOfRequests(params, clipRate, source->Info().width, source->Info().height);
    RenderClip(plugin, *source, out, options, FramesBackNeeded(settings),
               StepsHistory(settings, false, plate != nullptr), &settings);
    return kExitOk;
}

int RunParams(const CommandOptions& options) {
    PluginHost plugin(FindPlugin(options.plugin));
    const ParamTable params = BuildParams(plugin, options, nullptr);
    TextOutput out;
    if (options.ffmpeg) {
        int width = 0, height = 0;
        if (!options.size.empty()) ParseFrameSize(options.size, width, height);
        out.Stream() << FfmpegChain(params, width, height) << "\n";
    } else if (options.json) {
        out.Stream() << params.ToPreset().dump(2) << "\n";
    } else {
        out.Stream() << params.Describe();
    }
    out.Finish();
    return kExitOk;
}

int RunPresets() {
    const std::vector<PresetFile> files = PresetFiles();
    TextOutput out;
    std::size_t width = 0;
    for (const PresetFile& f : files) width = std::max(width, f.name.size());
    std::string folder;
    for (const PresetFile& f : files) {
        const std::string here = fs::path(f.path).parent_path().string();
        if (here != folder) {
            folder = here;
            out.Stream() << (f.local ? "Your presets in " : "Presets in ") << folder << "\n";
        }
        const std::string description = PresetDescription(f.path);
        out.Stream() << "  " << f.name << std::string(width + 2 - f.name.size(), ' ')
                     << (description.empty() ? "(no description)" : description)
                     << (f.shadowed ? " (hidden by the preset of this name above)" : "") << "\n";
    }
    if (files.empty()) out.Stream() << "No presets found.\n";
    const std::string local = LocalPresetFolder();
    out.Stream()
        << "\nUse one with --preset NAME; vantrel params --preset NAME shows its values.\n";
    if (!local.empty()) out.Stream() << "Presets of your own go in " << local << ".\n";
    out.Finish();
    return kExitOk;
}

int RunAbout(const CommandOptions& options) {
    const std::string path = FindPlugin(options.plugin);
    PluginHost plugin(path);
    TextOutput out;
    out.Stream() << plugin.AboutText() << "\n"
                 << "version " << plugin.VersionText() << "\n";
    std::error_code ec;
    out.Stream() << "plug-in " << fs::weakly_canonical(fs::absolute(path, ec), ec).string() << "\n";
    const std::vector<std::string> presets = PresetFolders();
    out.Stream() << "presets " << (presets.empty() ? std::string("(none found)") : presets.front())
                 << "\n";
    out.Finish();
    return kExitOk;
}

}  // namespace vantrel::cli
