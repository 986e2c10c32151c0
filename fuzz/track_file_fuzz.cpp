// Fuzzes the track file reader (a file a user or a frei0r host hands in):
// any text is read without a crash, and what it accepts writes back to a
// file that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "detect/track_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vantrel::TrackFileHeader header;
    std::vector<vantrel::TrackFrame> frames;
    if (!vantrel::ReadTrackFile(text, header, frames).empty()) return 0;
    const std::string written = vantrel::WriteTrackFile(header, frames);
    vantrel::TrackFileHeader again;
    std::vector<vantrel::TrackFrame> back;
    if (!vantrel::ReadTrackFile(written, again, back).empty()) std::abort();
    if (vantrel::WriteTrackFile(again, back) != written) std::abort();
    return 0;
}
