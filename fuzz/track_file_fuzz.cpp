// Fuzzes the track file reader (a file a user or a frei0r host hands in):
// any text is read without a crash; what it accepts holds only numbers
// within the reader's stated ranges (finite floats near the frame, counts
// that a + 1 cannot overflow), and writes back to a file that reads back to
// the same text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "detect/track_file.h"

namespace {

bool Near(float v, double bound) {
    return std::isfinite(v) && std::fabs(static_cast<double>(v)) <= bound;
}

// True when every number of the accepted file lies within the ranges
// detect/track_file.h states.
bool InRange(const vantrel::TrackFileHeader& header, const std::vector<vantrel::TrackFrame>& frames) {
    if (header.width < 1 || header.height < 1) return false;
    if (static_cast<std::int64_t>(frames.size()) > vantrel::kMaxTrackFrames) return false;
    const double bound =
        static_cast<double>(vantrel::kTrackCoordinateSpan) * std::max(header.width, header.height);
    const std::int64_t area = (std::int64_t{header.width} + vantrel::kTrackAreaMargin) *
                              (std::int64_t{header.height} + vantrel::kTrackAreaMargin);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const vantrel::TrackFrame& f = frames[n];
        const std::int64_t counts = static_cast<std::int64_t>(n) + 1;
        if (f.steps < 0 || f.steps > counts) return false;
        if (f.nextId < 0 || f.nextId > vantrel::kMaxTrackId) return false;
        for (const vantrel::Track& t : f.tracks) {
            for (std::int32_t c : {t.age, t.streak, t.misses}) {
                if (c < 0 || c > counts) return false;
            }
            if (t.id < -1 || t.id > vantrel::kMaxTrackId || t.blob < -1) return false;
            if (t.area < 0 || t.area > area || t.newborn > 1) return false;
            for (float v : {t.cx, t.cy, t.vx, t.vy, t.left, t.top, t.right, t.bottom}) {
                if (!Near(v, bound)) return false;
            }
            if (!Near(t.speed, bound) || t.speed < 0.0f) return false;
            for (float c : {t.red, t.green, t.blue}) {
                if (!(c >= 0.0f && c <= 255.0f)) return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vantrel::TrackFileHeader header;
    std::vector<vantrel::TrackFrame> frames;
    if (!vantrel::ReadTrackFile(text, header, frames).empty()) return 0;
    if (!InRange(header, frames)) std::abort();
    const std::string written = vantrel::WriteTrackFile(header, frames);
    vantrel::TrackFileHeader again;
    std::vector<vantrel::TrackFrame> back;
    if (!vantrel::ReadTrackFile(written, again, back).empty()) std::abort();
    if (vantrel::WriteTrackFile(again, back) != written) std::abort();
    return 0;
}
