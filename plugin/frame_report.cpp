/*
 * Holds the host's version-2 track suite for the life of one reporter object and flattens a
 * frame's detection result into the record handed to that suite. The constructor settles both
 * answers, whether reports are taken and whether graphics are drawn; Send depends on the suite
 * pointer left there.
 */
#include "plugin/frame_report.h"

#include <string>
#include <vector>

#include "detect/track_file.h"

namespace vantrel {

FrameReporter::FrameReporter(const PF_InData& inData)
    : basic_(inData.pica_basicP), effectRef_(inData.effect_ref) {
    if (basic_ == nullptr || basic_->AcquireSuite == nullptr) return;
    const void* p = nullptr;
    if (basic_->AcquireSuite(kVantrelTrackSuite, kVantrelTrackSuiteVersion2, &p) != PF_Err_NONE) {
        return;
    }
    suite_ = static_cast<const VantrelTrackSuite2*>(p);
    if (suite_ == nullptr) return;
    // Read only after a successful call, so a host that lacks the query or fails it still gets
    // graphics drawn.
    PF_Boolean draws = 1;
    if (suite_->DrawsGraphics != nullptr &&
        suite_->DrawsGraphics(effectRef_, &draws) == PF_Err_NONE) {
        draws_ = draws != 0;
    }
}

FrameReporter::~FrameReporter() {
    if (suite_ != nullptr && basic_->ReleaseSuite != nullptr) {
        basic_->ReleaseSuite(kVantrelTrackSuite, kVantrelTrackSuiteVersion2);
    }
}

PF_Err FrameReporter::Send(std::int32_t frame, const DetectionResult& detection,
                           const TrackFrame* state, std::uint64_t trackFileKey) const {
    if (!Wanted()) return PF_Err_NONE;
    std::vector<VantrelBlobRecord> blobs;
    blobs.reserve(detection.blobs.size());
    for (const Blob& b : detection.blobs) {
        blobs.push_back(VantrelBlobRecord{b.id, b.x0, b.y0, b.x1, b.y1, b.cx, b.cy, b.area, b.vx,
                                          b.vy, b.label, b.opacity, b.newborn, b.lost, b.merged,
                                          0});
    }
    // A named local because trackLine points into its buffer, which must last through ReportFrame.
    const std::string line = state != nullptr ? WriteTrackFrameLine(frame, *state) : std::string();
    VantrelFrameReport report{};
    report.frame = frame;
    report.blobCount = static_cast<std::int32_t>(blobs.size());
    report.blobs = blobs.data();
    report.labelMap = detection.labelMap.empty() ? nullptr : detection.labelMap.data();
    report.mapWidth = detection.mapWidth;
    report.mapHeight = detection.mapHeight;
    report.mapScale = detection.mapScale;
    report.blobsCut = detection.blobsCut;
    report.trackLine = state != nullptr ? line.c_str() : nullptr;
    report.trackFileKey = trackFileKey;
    // The record only borrows: blobs and line are freed on return, and labelMap still belongs to
    // detection.
    return suite_->ReportFrame(effectRef_, &report);
}

}  // namespace vantrel
