/*
 * Steps through a clip in frame order, has the plug-in detect each frame without drawing, and
 * hands the result to a visitor. RunDetectionPass gives the plug-in one set of parameter records,
 * keeps the decoded frames in RecentFrames for the plug-in to fetch, and turns the reported track
 * line back into a state. The settings shown to the visitor are read from those same records, so
 * they match what the plug-in detected with. The plate, key and memory helpers stand apart from
 * the loop and share no state with it.
 */
#include "vantrel/analysis/detection_pass.h"

#include <deque>
#include <limits>
#include <utility>

#include "clip/frame_hash.h"
#include "detect/background_model.h"
#include "detect/track_file.h"
#include "params/param_index.h"
#include "params/read_settings.h"
#include "params/settings_key.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/interrupt.h"
#include "vantrel/common/memory_limit.h"
#include "vantrel/common/output_file.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/frame_getter.h"
#include "vantrel/media/frame_world.h"
#include "vantrel/media/image_io.h"
#include "vantrel/media/read_ahead.h"

namespace vantrel::cli {

std::shared_ptr<const Frame> ReadPlate(const std::string& path) {
    if (path.empty()) return nullptr;
    NoteInputFile(path, "the Clean Plate (--plate)");
    return std::make_shared<const Frame>(ReadImage(path));
}

// Width is widened to 64 bits before the product, so large frames do not overflow int. At one byte
// per channel, 1920x1080 gives 1920 * 1080 * 4 = 8294400 bytes a frame, taken framesBack +
// kPassFrames times.
std::int64_t DetectionPassBytes(const ClipInfo& info, Depth depth, int framesBack) {
    const std::int64_t frameBytes =
        static_cast<std::int64_t>(info.width) * info.height * 4 * BytesPerChannel(depth);
    return kProgramBytes + (framesBack + kPassFrames) * frameBytes;
}

std::uint64_t PlateHash(const Frame* plate, Depth depth) {
    if (plate == nullptr) return 0;
    // Converts only when the depths differ; a plate already at the pass's depth is used in place.
    const Frame converted = plate->depth == depth ? Frame{} : ConvertDepth(*plate, depth);
    WorkingFrame working;
    MakeWorking(plate->depth == depth ? *plate : converted, working);
    return HashPlatePixels(working.view);
}

// A plate changes the key only when the settings use the background; given in another mode it
// leaves the plain settings key.
std::uint64_t TrackFileKey(const RenderSettings& settings, std::uint64_t plateHash) {
    const std::uint64_t key = TrackingSettingsKey(settings);
    return plateHash != 0 && UsesBackground(settings) ? MixPlateHash(key, plateHash) : key;
}

namespace {

// The parameter values the plug-in detects with: the caller's records, with
// persistent tracking (and no mask view) forced when the plan says so.
std::vector<PF_ParamDef> PassValues(const std::vector<PF_ParamDef*>& params,
                                    const DetectionPassPlan& plan) {
    // Entry 0 and null records stay value-initialised, so the indices still line up with the
    // parameter numbers.
    std::vector<PF_ParamDef> values(params.size());
    for (std::size_t i = 1; i < params.size(); ++i) {
        if (params[i] != nullptr) values[i] = *params[i];
    }
    if (plan.forcePersistent && values.size() > kParamTrackMode) {
        // Popup values count from 1 while the track mode constant counts from 0, hence the + 1.
        values[kParamTrackMode].u.pd.value = kTrackPersistent + 1;
        values[kParamTrackIds].u.bd.value = 1;
        values[kParamShowMask].u.bd.value = 0;
    }
    return values;
}

// The decoded frames a pass keeps for the plug-in's checkouts: the current
// one and the frames the pipeline reads back from it (in a pass frame by
// frame, the plug-in's history reaches one frame back: its caches hold the
// states before).
class RecentFrames {
public:
    // Frames must be added in rising order: the front is taken to be the oldest when the queue is
    // trimmed and when Get looks for a miss.
    void Add(std::int64_t index, std::shared_ptr<const Frame> frame) {
        frames_.emplace_back(index, std::move(frame));
        while (frames_.size() > static_cast<std::size_t>(kMaxLookback) + 1) frames_.pop_front();
    }
    // The frame, or null; a frame asked for that was dropped is noted.
    std::shared_ptr<const Frame> Get(std::int64_t index) {
        for (const auto& [i, frame] : frames_) {
            if (i == index) return frame;
        }
        // Only an index before the oldest frame held counts as missed. Holding 5 to 7, a request
        // for 4 is noted, while 9 or -1 just gets null.
        if (index >= 0 && (frames_.empty() || index < frames_.front().first)) missed_ = index;
        return nullptr;
    }
    std::int64_t Missed() const { return missed_; }

private:
    std::deque<std::pair<std::int64_t, std::shared_ptr<const Frame>>> frames_;
    std::int64_t missed_ = -1;
};

}  // namespace

void BlobLimitCount::Add(const DetectionResult& detection, const RenderSettings& settings) {
    if (detection.blobsCut <= 0) return;
    ++frames;
    // The strict comparison keeps the limit of the first frame that reached the maximum: cuts of
    // 3, 0, 5 and 5 give frames 3, most 5 and the limit of the first 5.
    if (detection.blobsCut > most) {
        most = detection.blobsCut;
        limit = settings.maxBlobCount;
    }
}

std::string BlobLimitCount::Note() const {
    if (frames == 0) return "";
    return "Max Blob Count (" + std::to_string(limit) + ") left out blobs on " +
           std::to_string(frames) + " frame" + (frames == 1 ? "" : "s") + ", at most " +
           std::to_string(most) + " on one frame; they are in no track (raise it with --set " +
           "\"Max Blob Count=N\", up to 512)";
}

BlobLimitCount RunDetectionPass(PluginHost& plugin, ClipSource& source, const std::string& input,
                      const FrameRange& range, Depth depth,
                      const std::vector<PF_ParamDef*>& params, const DetectionPassPlan& plan,
                      const std::function<void(const DetectedFrame&)>& visit) {
    const ClipInfo& info = source.Info();
    ClipTiming timing;
    // A frame lasts rate.den units of 1/rate.num second: at 30000/1001, frame 10 is at time 10010,
    // about 0.334 s.
    timing.timeStep = info.rate.den;
    timing.timeScale = static_cast<std::uint32_t>(info.rate.num);
    std::vector<PF_ParamDef> values = PassValues(params, plan);
    const std::vector<PF_ParamDef*> entries = ParamEntries(values);
    plugin.SetValues(values);
    plugin.SetPlate(plan.plate);
    RecentFrames recent;
    const FrameGetter frames = [&recent](std::int64_t i) { return recent.Get(i); };
    FrameReport report;
    TrackFrame state;
    BlobLimitCount cut;
    // Decoding runs ahead on its own thread while the plug-in detects.
    ReadAhead reader(source, plan.start, range.last, depth);
    for (std::int64_t index = plan.start; index <= range.last; ++index) {
        if (CancelFlag().load()) throw RenderError(plan.interruptedMessage);
        Frame decoded;
        if (!reader.Next(decoded)) {
            // A clip that ends early is an error only when the user asked for an exact last frame;
            // otherwise the pass stops with the frames it got.
            if (range.given && range.lastIsExact) {
                throw InputError(Quoted(input) + " ends after " + std::to_string(index) +
                                 " frames; --frames asks for frames up to " +
                                 std::to_string(range.last));
            }
            break;
        }
        const auto current = std::make_shared<const Frame>(std::move(decoded));
        // Must come before Render, which is given no pixels, only the getter that looks in this
        // queue.
        recent.Add(index, current);
        const std::int64_t time = index * static_cast<std::int64_t>(timing.timeStep);
        // The host's time is 32 bits wide, so this check has to precede the cast below. With a
        // step of 1001 the last frame that fits is 2145338.
        if (time > std::numeric_limits<std::int32_t>::max()) {
            throw InputError("frame " + std::to_string(index) +
                             " lies beyond the plug-in's time range at this frame rate");
        }
        plugin.Render(index, timing, frames, RenderAsk::kReportOnly, &report);
        // The getter can only answer null, so a miss becomes an error here, before a result made
        // without that frame reaches the visitor.
        if (recent.Missed() >= 0) {
            throw RenderError("the plug-in asked for frame " + std::to_string(recent.Missed()) +
                              " of " + Quoted(input) + ", which the pass no longer holds");
        }
        // Skipped frames have still been through the plug-in, so its history is built; they are
        // only kept from the visitor and the blob count.
        if (index < range.first && !plan.detectBeforeFirst) continue;
        PF_InData inData{};
        inData.width = current->width;
        inData.height = current->height;
        inData.current_time = static_cast<std::int32_t>(time);
        inData.time_step = timing.timeStep;
        inData.time_scale = timing.timeScale;
        RenderSettings settings;
        InitRenderSettings(settings);
        ReadRenderSettings(&inData, entries.data(), settings);
        // Cleared each time, so an untracked frame does not carry the state of the frame before.
        state = TrackFrame{};
        if (report.tracked) {
            std::int32_t at = -1;
            const std::string problem =
                ReadTrackFrameLine(report.trackLine, current->width, current->height, at, state);
            // The line must also name this very frame; a state that parses but belongs to another
            // index is refused.
            if (!problem.empty() || at != index) {
                throw RenderError("the plug-in reported an unreadable track state for frame " +
                                  std::to_string(index) + " (" + problem + ")");
            }
        }
        cut.Add(report.detection, settings);
        // The pointers hold for this call only: settings ends with the iteration, and the report
        // and state are overwritten by the next frame. A visitor that needs them later must copy.
        visit(DetectedFrame{index, current.get(), &settings, &report.detection, &state,
                            report.trackFileKey});
    }
    return cut;
}

}  // namespace vantrel::cli
