// The plug-in's side of our own host's frame reports (the Vantrel Track
// State Suite, version 2: hostapi/track_suite.h): whether the host wants
// the frame drawn or only detected, and the report of what the frame's
// detection and tracking found. A host without the suite (every real host)
// gets neither: the render draws and reports nothing.
//
// Memory: the report's blob records (52 bytes a blob) and its track-file
// line, made only when the host takes reports.
#pragma once

#include <cstdint>

#include "core/detection_result.h"
#include "detect/persistent_tracks.h"
#include "hostapi/host_interface.h"
#include "hostapi/track_suite.h"

namespace vantrel {

class FrameReporter {
public:
    // Acquires the suite when the host offers it; released by the destructor.
    explicit FrameReporter(const PF_InData& inData);
    ~FrameReporter();
    FrameReporter(const FrameReporter&) = delete;
    FrameReporter& operator=(const FrameReporter&) = delete;

    // True when the host takes a report of this render.
    bool Wanted() const { return suite_ != nullptr && suite_->ReportFrame != nullptr; }
    // False when the host asked for the report alone (nothing is drawn).
    bool DrawsGraphics() const { return draws_; }

    // Sends the report of frame `frame`: its blobs and label map, and its
    // persistent state (null when not tracking persistently) keyed by
    // trackFileKey. The host's code.
    PF_Err Send(std::int32_t frame, const DetectionResult& detection, const TrackFrame* state,
                std::uint64_t trackFileKey) const;

private:
    SPBasicSuite* basic_ = nullptr;
    PF_ProgPtr effectRef_ = nullptr;
    const VantrelTrackSuite2* suite_ = nullptr;
    bool draws_ = true;
};

}  // namespace vantrel
