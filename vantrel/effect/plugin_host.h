// The plug-in as the renderer drives it: loaded through the host-side
// library, asked for its parameters and About text, and made to render
// frames through its smart render path.
//
// Rendering goes through the plug-in's own entry points only: a smart
// pre-render and a smart render per frame, with the parameter values the
// caller holds and the input frames (current, previous, time-shifted) served
// from the caller's frame window as the plug-in checks them out. The output
// has the current frame's size and depth (8-bit, 16-bit or float, which is
// the pixel format the plug-in is told).
//
// Render may be called from several threads at once (the plug-in declares
// threaded rendering); each call has its own output and request state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/detection_result.h"
#include "hostapi/host_interface.h"
#include "vantrel/effect/frame_getter.h"
#include "vantrel/media/frame.h"

namespace vantrel::cli {

// What the plug-in found in a frame it rendered, as it reports it through
// our host's track suite: the blobs and label map as its detection and
// tracking left them, and its persistent state.
struct FrameReport {
    DetectionResult detection;
    bool tracked = false;         // trackLine holds the frame's persistent state
    std::string trackLine;        // as a track-file line (detect/track_file.h)
    std::uint64_t trackFileKey = 0;  // the key a track file of these states carries
};

// What a render asks of the plug-in.
enum class RenderAsk {
    kPixels,           // the drawn frame
    kPixelsAndReport,  // the drawn frame and its report
    kReportOnly,       // the report alone: nothing is drawn (the frame returned is the input)
};

struct ClipTiming {
    std::int32_t timeStep = 1;     // ticks per frame
    std::uint32_t timeScale = 30;  // ticks per second
};

class PluginHost {
public:
    // Loads the plug-in and runs its global and parameter setup. Throws
    // InputError when the file is missing or is not the plug-in, and
    // RenderError when a setup command fails.
    explicit PluginHost(const std::string& pluginPath);
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The parameter records as the plug-in registered them, by array index
    // (entry 0 is the input layer).
    const std::vector<PF_ParamDef>& Definitions() const;

    // The About text (line breaks as '\n') and the version reported at
    // global setup, as "1.2.0 (build 1)".
    std::string AboutText() const;
    std::string VersionText() const;

    // Sets the parameter values renders use: one record per array index
    // (Definitions() with the chosen values). Not while rendering.
    void SetValues(const std::vector<PF_ParamDef>& values);

    // The persistent track states renders are handed (the track file's frame
    // lines, by frame, for the settings whose key is settingsKey); null for
    // none. The lines must outlive the renders. Not while rendering.
    void SetTrackLines(const std::vector<std::string>* lines, std::uint64_t settingsKey);

    // The image the Clean Plate layer holds in renders (null: None). Each
    // render hands it over at the frame's depth. Not while rendering.
    void SetPlate(std::shared_ptr<const Frame> plate);

    // Renders clip frame `index` at time index * timeStep; with a report
    // asked for, fills *report (which must then not be null). Throws
    // RenderError with the plug-in's code and message on failure, and when
    // a report asked for does not come.
    Frame Render(std::int64_t index, const ClipTiming& timing, const FrameGetter& frames,
                 RenderAsk ask = RenderAsk::kPixels, FrameReport* report = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The frame a plug-in time refers to: time / step, or -1 for negative times.
std::int64_t FrameIndexAt(std::int32_t time, std::int32_t timeStep);

}  // namespace vantrel::cli
