// The detection pass of the commands that read the effect's blobs without
// drawing (blobs, track, export, mattes): frame by frame from `start`, each
// frame decoded at the chosen depth and handed to the plug-in the renderer
// loaded, which detects and tracks it (nothing drawn) and reports its blobs,
// label map and persistent state through our host's track suite. The
// program runs no detection of its own: the blobs are the plug-in's, the
// ones it draws from in a render. Frames are passed in order, so the
// plug-in steps persistent tracks and a learnt background one frame at a
// time from its own caches. The settings handed to the visitor are read
// from the same parameter records at each frame's time, as the plug-in's
// pre-render reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/detection_result.h"
#include "core/render_settings.h"
#include "detect/persistent_tracks.h"
#include "hostapi/host_interface.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/frame.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/media/read_ahead.h"

namespace vantrel::cli {

// One detected frame, handed to the pass's visitor.
struct DetectedFrame {
    std::int64_t index = 0;
    const Frame* frame = nullptr;  // decoded at the pass's depth
    const RenderSettings* settings = nullptr;
    const DetectionResult* result = nullptr;  // its blobs (tracked as the settings say)
    const TrackFrame* state = nullptr;        // its persistent track state (empty when not)
    std::uint64_t trackFileKey = 0;           // TrackFileKey of its settings and the plate
};

struct DetectionPassPlan {
    std::int64_t start = 0;          // first frame decoded
    bool detectBeforeFirst = false;  // visit frames before range.first too (persistent)
    bool forcePersistent = false;    // Track IDs and Persistent whatever the settings say
    std::string interruptedMessage = "interrupted";
    // The Clean Plate (--plate): in Background mode every frame is detected
    // against it, handed to the plug-in at the pass's depth.
    std::shared_ptr<const Frame> plate;
};

// --plate IMAGE: the image, read with the renderer's image reader; null for
// "". Throws InputError naming the file when it cannot be read.
std::shared_ptr<const Frame> ReadPlate(const std::string& path);

// The hash of a plate as detection reads it (its working bytes at `depth`,
// clip/plate_model.h); 0 for none.
std::uint64_t PlateHash(const Frame* plate, Depth depth);

// The settings key of a track file: TrackingSettingsKey, with the plate's
// hash mixed in when Background mode subtracts a plate (plateHash not 0),
// so that states tracked against one plate are never taken for another
// plate's, or for the learned background's.
std::uint64_t TrackFileKey(const RenderSettings& settings, std::uint64_t plateHash);

// Memory the pass needs before it keeps any state, the program included:
// the frames the settings look back to, the decoded frame and the
// plug-in's working copies (6), and the frames read ahead (ReadAhead, and
// the one it is reading), at `depth`.
inline constexpr int kPassFrames = 6 + static_cast<int>(ReadAhead::kFramesAhead) + 1;
std::int64_t DetectionPassBytes(const ClipInfo& info, Depth depth, int framesBack);

// What Max Blob Count left out over a pass: the frames on which it cut
// blobs, the most it cut on one frame, and that frame's Max Blob Count.
struct BlobLimitCount {
    std::int64_t frames = 0;
    std::int32_t most = 0;
    std::int32_t limit = 0;

    void Add(const DetectionResult& detection, const RenderSettings& settings);
    // The one note the commands print ("" when nothing was cut): what was
    // cut, and how to raise the limit.
    std::string Note() const;
};

// Runs the pass over frames plan.start .. range.last through `plugin` (whose
// parameter values and plate it sets); `visit` sees every frame from
// range.first on (every one with detectBeforeFirst). params are the host's
// parameter records (entry 0 absent). Throws InputError when the clip ends
// before an exact last frame or a time leaves the plug-in's range,
// RenderError when interrupted or when the plug-in fails. Returns what Max
// Blob Count cut on the frames visited.
BlobLimitCount RunDetectionPass(PluginHost& plugin, ClipSource& source, const std::string& input,
                      const FrameRange& range, Depth depth,
                      const std::vector<PF_ParamDef*>& params, const DetectionPassPlan& plan,
                      const std::function<void(const DetectedFrame&)>& visit);

}  // namespace vantrel::cli
