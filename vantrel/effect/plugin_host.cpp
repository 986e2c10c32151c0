/*
 * Runs an effect plug-in inside this program: loads it, hands it parameter values and frames, and
 * turns its results and failures into Frames and exceptions. The constructor loads and starts the
 * plug-in and copies out its registered parameters. SetValues, SetPlate and SetTrackLines then
 * store what later renders use, so they come before Render. Render fills a job with callbacks
 * through which the plug-in pulls neighbouring frames, the plate and track lines, and pushes its
 * report, while Render itself waits. No exception may cross the plug-in's call, so the frame and
 * report callbacks record failures, and Render throws them after the call returns.
 */
#include "vantrel/effect/plugin_host.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>

#include "hostapi/track_suite.h"
#include "hostside/host.h"
#include "params/param_index.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/media/frame_world.h"

namespace vantrel::cli {

namespace {


// Line breaks in the plug-in's message become spaces so the error stays on one line: code 25 with
// "bad\rinput" gives "code 25: bad input". An empty message leaves just the code.
std::string Described(const hostside::HostResult& result) {
    std::string text = "code " + std::to_string(result.code);
    if (!result.message.empty()) {
        std::string message = result.message;
        for (char& c : message) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        text += ": " + message;
    }
    return text;
}

}  // namespace

// Rounds down to the frame that covers a time: with a step of 1001, times 10010 to 11010 are all
// frame 10 and 11011 is frame 11. Negative times are refused first, because integer division
// truncates towards zero and would turn time -1 into frame 0. The result -1 means no such frame.
std::int64_t FrameIndexAt(std::int32_t time, std::int32_t timeStep) {
    if (time < 0 || timeStep <= 0) return -1;
    return time / timeStep;
}

struct PluginHost::Impl {
    std::string path;  // the plug-in's file, as given
    hostside::Host host;
    std::vector<PF_ParamDef> definitions;
    // Borrowed, not copied: the caller's vector must outlive each render that uses it. Null means
    // renders get no track lines.
    const std::vector<std::string>* trackLines = nullptr;
    // A track line is handed out only when the plug-in asks with this same key, so lines made
    // under other settings are not used.
    std::uint64_t trackKey = 0;
    std::shared_ptr<const Frame> plate;  // the Clean Plate as read
    std::mutex plateMutex;
    std::shared_ptr<const Frame> plateAtDepth;  // converted to the depth last rendered at

    // The plate at a render's depth, converted once per depth.
    std::shared_ptr<const Frame> PlateAt(Depth depth) {
        // No plate, or one already at the right depth, needs no conversion and no lock. Otherwise
        // a single converted copy is kept: going from one depth to another and back converts
        // again. Callers hold the returned pointer, so a copy replaced here lives on until their
        // render ends.
        if (!plate || plate->depth == depth) return plate;
        std::lock_guard<std::mutex> lock(plateMutex);
        if (!plateAtDepth || plateAtDepth->depth != depth) {
            plateAtDepth = std::make_shared<const Frame>(ConvertDepth(*plate, depth));
        }
        return plateAtDepth;
    }
};

void PluginHost::SetPlate(std::shared_ptr<const Frame> plate) {
    impl_->plate = std::move(plate);
    // The converted copy belongs to the previous plate; if it stayed, PlateAt would go on
    // returning the old image at that depth. Neither member is changed under plateMutex here, so
    // the plate must not be set while a render is running.
    impl_->plateAtDepth.reset();
}

void PluginHost::SetTrackLines(const std::vector<std::string>* lines, std::uint64_t settingsKey) {
    impl_->trackLines = lines;
    impl_->trackKey = settingsKey;
}

// A missing or unloadable file is an InputError, since the path came from the caller; a plug-in
// that loads but fails its setup is a RenderError.
PluginHost::PluginHost(const std::string& pluginPath) : impl_(std::make_unique<Impl>()) {
    std::error_code ec;
    if (!std::filesystem::exists(pluginPath, ec)) {
        throw InputError("plug-in " + Quoted(pluginPath) + ": no such file");
    }
    hostside::PluginLibrary library;
    const hostside::HostResult loaded = hostside::LoadPlugin(pluginPath, library);
    if (!loaded.ok()) {
        throw InputError("plug-in " + Quoted(pluginPath) + ": cannot be loaded (" +
                         Described(loaded) + ")");
    }
    impl_->path = pluginPath;
    impl_->host = hostside::MakeHost(library);
    const hostside::HostResult started = hostside::StartPlugin(impl_->host);
    if (!started.ok()) {
        throw RenderError("plug-in " + Quoted(pluginPath) + ": setup failed (" +
                          Described(started) + ")");
    }
    // Copied once the plug-in has started, and in the host's order, so index i means the same
    // parameter here and in SetValues. SetValues changes just the host's records, so these copies
    // keep the values found at startup.
    for (const hostside::ParamRecord& record : impl_->host.params) {
        impl_->definitions.push_back(record.def);
    }
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
PluginHost::~PluginHost() = default;

const std::vector<PF_ParamDef>& PluginHost::Definitions() const {
    return impl_->definitions;
}

std::string PluginHost::AboutText() const {
    const hostside::HostResult about = hostside::SendCommand(impl_->host, PF_Cmd_ABOUT);
    if (!about.ok())
        throw RenderError("the plug-in's About command failed (" + Described(about) + ")");
    std::string text = about.message;
    for (char& c : text) {
        if (c == '\r') c = '\n';
    }
    return text;
}

// The stage bits are left out of the text. For example, 595973 is (1 << 19) + (2 << 15) + (3 <<
// 11) + 5 and reads "1.2.3 (build 5)".
std::string PluginHost::VersionText() const {
    // Build in bits 0-8, stage 9-10, patch level 11-14, subversion 15-18, version 19-21.
    const std::uint32_t v = impl_->host.version;
    return std::to_string((v >> 19) & 7u) + "." + std::to_string((v >> 15) & 15u) + "." +
           std::to_string((v >> 11) & 15u) + " (build " + std::to_string(v & 511u) + ")";
}

void PluginHost::SetValues(const std::vector<PF_ParamDef>& values) {
    auto& params = impl_->host.params;
    // Entry 0, the input layer, is skipped, and a shorter list leaves the remaining parameters as
    // they were.
    for (std::size_t i = 1; i < params.size() && i < values.size(); ++i) {
        PF_ParamDef& def = params[i].def;
        const PF_ParamDef& v = values[i];
        // The host's own record decides the kind, and only the value member of the union is
        // copied, so names, ranges and choices stay as registered. The kinds not listed, such as
        // layers and group markers, carry no value to set.
        switch (def.param_type) {
            case PF_Param_POPUP:
                def.u.pd.value = v.u.pd.value;
                break;
            case PF_Param_CHECKBOX:
                def.u.bd.value = v.u.bd.value;
                break;
            case PF_Param_COLOR:
                def.u.cd.value = v.u.cd.value;
                break;
            case PF_Param_ANGLE:
                def.u.ad.value = v.u.ad.value;
                break;
            case PF_Param_FLOAT_SLIDER:
                def.u.fs_d.value = v.u.fs_d.value;
                break;
            case PF_Param_SLIDER:
                def.u.sd.value = v.u.sd.value;
                break;
            default:
                break;
        }
    }
}

namespace {

// Copies a report out of the plug-in's call (which must not throw).
bool CopyReport(const VantrelFrameReport& from, FrameReport& to) noexcept {
    try {
        DetectionResult& d = to.detection;
        d.blobs.clear();
        // A null array or a negative count is taken as no blobs.
        const std::int32_t count = from.blobs != nullptr ? std::max(0, from.blobCount) : 0;
        d.blobs.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const VantrelBlobRecord& r = from.blobs[i];
            Blob b;
            b.id = r.id;
            b.x0 = r.x0;
            b.y0 = r.y0;
            b.x1 = r.x1;
            b.y1 = r.y1;
            b.cx = r.cx;
            b.cy = r.cy;
            b.area = r.area;
            b.newborn = r.newborn;
            b.vx = r.vx;
            b.vy = r.vy;
            b.label = r.label;
            b.opacity = r.opacity;
            b.lost = r.lost;
            b.merged = r.merged;
            d.blobs.push_back(b);
        }
        d.mapWidth = std::max(0, from.mapWidth);
        d.mapHeight = std::max(0, from.mapHeight);
        d.mapScale = from.mapScale;
        d.blobsCut = std::max(0, from.blobsCut);
        // Both sides were clamped to zero or more above, so neither can wrap to a huge size, and
        // the product is taken in size_t rather than int. A map of 4 by 3 copies 12 cells, which
        // the plug-in's array must hold.
        const std::size_t cells = static_cast<std::size_t>(d.mapWidth) * d.mapHeight;
        if (from.labelMap != nullptr) {
            d.labelMap.assign(from.labelMap, from.labelMap + cells);
        } else {
            d.labelMap.clear();
        }
        to.tracked = from.trackLine != nullptr;
        to.trackLine = from.trackLine != nullptr ? from.trackLine : "";
        to.trackFileKey = from.trackFileKey;
        return true;
    } catch (...) {
        // The target may be partly filled at this point, so false means its contents must not be
        // used.
        return false;
    }
}

}  // namespace

Frame PluginHost::Render(std::int64_t index, const ClipTiming& timing, const FrameGetter& frames,
                         RenderAsk ask, FrameReport* report) const {
    // Multiplied in 64 bits so that the range check sees the true time before it is narrowed to
    // 32. With a step of 1001 the last frame accepted is 2145338, at time 2147483338.
    const std::int64_t time = index * static_cast<std::int64_t>(timing.timeStep);
    if (index < 0 || time > std::numeric_limits<std::int32_t>::max()) {
        throw InputError("frame " + std::to_string(index) +
                         " lies beyond the plug-in's time range at this frame rate");
    }
    const std::shared_ptr<const Frame> current = frames(index);
    if (!current) throw RenderError("frame " + std::to_string(index) + " is missing");

    // Frames handed to the plug-in stay alive, and their worlds in place,
    // until the render returns.
    std::mutex mutex;
    // Deques, because adding at the end leaves existing elements where they are; a vector could
    // move the worlds whose addresses the plug-in already holds.
    std::deque<std::shared_ptr<const Frame>> held;
    std::deque<PF_EffectWorld> worlds;
    held.push_back(current);
    worlds.push_back(WorldOver(*current));

    Frame output = MakeFrame(current->width, current->height, current->depth);
    PF_EffectWorld outputWorld = WorldOver(output);

    hostside::RenderJob job;
    job.currentTime = static_cast<std::int32_t>(time);
    job.timeStep = timing.timeStep;
    job.timeScale = timing.timeScale;
    job.format = PixelFormatOf(current->depth);
    job.layerWidth = current->width;  // always rendered at full resolution
    job.layerHeight = current->height;
    job.output = &outputWorld;
    if (const std::vector<std::string>* lines = impl_->trackLines) {
        const std::uint64_t key = impl_->trackKey;
        job.trackLine = [lines, key](std::int32_t frame,
                                     std::uint64_t settingsKey) -> const std::string* {
            // Both bounds are checked before indexing, and a null return means there is no line
            // for that frame under those settings.
            if (settingsKey != key || frame < 0 ||
                static_cast<std::size_t>(frame) >= lines->size()) {
                return nullptr;
            }
            return &(*lines)[static_cast<std::size_t>(frame)];
        };
    }
    // The Clean Plate layer: the same still at every time.
    const std::shared_ptr<const Frame> plate = impl_->PlateAt(current->depth);
    PF_EffectWorld plateWorld{};
    if (plate) {
        plateWorld = WorldOver(*plate);
        job.layers = [&plateWorld](std::int32_t param, std::int32_t) -> const PF_EffectWorld* {
            return param == kParamCleanPlate ? &plateWorld : nullptr;
        };
    }
    // The report, copied out while the plug-in's call runs.
    enum class Reported { kNo, kYes, kFailed } reported = Reported::kNo;
    // Without a request and a place to put the report, job.report stays empty, and the check after
    // the render relies on that.
    if (ask != RenderAsk::kPixels && report != nullptr) {
        job.reportOnly = ask == RenderAsk::kReportOnly;
        job.report = [&reported, report](const VantrelFrameReport& r) {
            reported = CopyReport(r, *report) ? Reported::kYes : Reported::kFailed;
        };
    }
    // This runs inside the plug-in's call: nothing may be thrown through it.
    // A frame the window cannot give (or memory running out) is a failed
    // checkout there and the render's error once it has returned.
    std::exception_ptr servingError;
    job.frames = [&](std::int32_t at) -> const PF_EffectWorld* {
        const std::int64_t i = FrameIndexAt(at, timing.timeStep);
        // The current frame is already held as the first world, so it is not fetched a second
        // time.
        if (i == index) return &worlds.front();
        try {
            std::shared_ptr<const Frame> frame = frames(i);
            if (!frame) return nullptr;
            // The frame is fetched before the lock is taken, so a slow fetch does not hold up
            // other requests; the lock covers the two lists, and below it the stored error.
            std::lock_guard<std::mutex> lock(mutex);
            held.push_back(frame);
            worlds.push_back(WorldOver(*frame));
            return &worlds.back();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            // The first failure is kept, as later ones may just follow from it.
            if (!servingError) servingError = std::current_exception();
            return nullptr;
        }
    };

    const hostside::RenderOutcome outcome = hostside::RenderFrame(impl_->host, job);
    // Checked before the outcome, because the plug-in would report just a failed checkout while
    // this holds the real cause. It is thrown even if the plug-in carried on and returned success.
    if (servingError) std::rethrow_exception(servingError);
    if (outcome.code != PF_Err_NONE) {
        hostside::HostResult failure;
        failure.code = outcome.code;
        failure.message = outcome.message;
        throw RenderError("the plug-in failed to render frame " + std::to_string(index) + " (" +
                          Described(failure) + ")");
    }
    if (reported == Reported::kFailed) throw std::bad_alloc();
    // A successful render that never called the report callback would leave the caller's report
    // unfilled, so it counts as an error.
    if (job.report && reported != Reported::kYes) {
        throw RenderError("the plug-in did not report what it found in frame " +
                          std::to_string(index) + " (is " + Quoted(impl_->path) +
                          " a Vantrel plug-in of this version?)");
    }
    return output;
}

}  // namespace vantrel::cli
