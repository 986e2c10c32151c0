// The track file: every frame's persistent track state of a clip, as text.
//
// JSON Lines, one record a line. The first line describes the clip:
//   {"format":"vantrel-tracks","version":1,"width":W,"height":H,
//    "frames":N,"settings":"<16 hex digits>","rate":"<frame rate>"}
// where settings is the key of the detection and tracking settings the
// states were made with (a file made with other settings is refused) and
// rate, which may be absent (files written before it was recorded), is the
// clip's frame rate as "N" or "N/D" frames per second (a decimal such as
// "29.97" is read as written, 2997/100). Two more optional fields may
// follow, in this order: "aspect":"N/D", the pixel aspect ratio of a clip
// whose pixels are not square, and "first":N, the first file number of an
// image sequence (0 to kMaxTrackFrames). Then
// one line per frame, frames 0..N-1 in order:
//   {"frame":n,"steps":s,"nextId":k,"tracks":[{"id":..,"state":"tentative"|
//    "confirmed"|"lost","age":..,"streak":..,"misses":..,"cx":..,"cy":..,
//    "vx":..,"vy":..,"box":[left,top,right,bottom],"area":..,"blob":..,
//    "newborn":0|1[,"look":[speed,red,green,blue]]},...]}
// where look, the fields only Honest Coasting and Appearance Weight keep,
// is written when one of them is not 0.
// Numbers are written so that they read back to the same bits (floats with
// nine significant digits), so a render from the file equals a render that
// tracked the clip itself. The reader accepts exactly what the writer
// writes (any spacing between tokens) and reports the first problem with
// its line; it never trusts a count or an index it has not checked.
//
// Every number is range-checked as it is read, so that no stage behind a
// track meets an overflow or a non-finite value:
//   - frame numbers below kMaxTrackFrames (the header's count at most that);
//   - the counts of frame n's state (steps, age, streak, misses) 0..n + 1:
//     a state steps once a frame from the clip's first;
//   - ids -1..kMaxTrackId and nextId 0..kMaxTrackId (id + 1 still fits);
//     blob -1..1048575; area 0..(width + 8) x (height + 8) (cells overhang
//     the frame's edge by less than 8 pixels);
//   - floats are decimals as JSON writes them (no hex floats, inf, nan or
//     leading '+') and finite; positions, box edges and velocities lie
//     within kTrackCoordinateSpan times the frame's larger side (a lost
//     track coasting Lost Frames' 1000 frames at the largest gate stays
//     well inside it), speed 0 up to that bound, colours 0..255.
//
// Memory: the states of the whole clip (about 72 bytes per track per frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "detect/persistent_tracks.h"

namespace vantrel {

inline constexpr std::int64_t kMaxTrackFrames = std::int64_t{1} << 30;  // about 414 days at 30 fps
inline constexpr std::int32_t kMaxTrackId = INT32_MAX - 1;
inline constexpr std::int32_t kTrackCoordinateSpan = 65536;  // times the frame's larger side
inline constexpr std::int64_t kTrackAreaMargin = 8;          // pixels past each frame side

struct TrackFileHeader {
    std::int32_t width = 0;         // frame pixels
    std::int32_t height = 0;        // frame pixels
    std::uint64_t settingsKey = 0;  // detection and tracking settings the states belong to
    std::int32_t rateNum = 0;       // frame rate rateNum / rateDen frames per second;
    std::int32_t rateDen = 0;       //   0 / 0 when the file records none
    std::int32_t aspectNum = 1;     // pixel aspect ratio (width over height) of the clip's
    std::int32_t aspectDen = 1;     //   pixels; 1 / 1 when square or not recorded
    bool hasFirstNumber = false;    // the clip is a sequence whose first file number is
    std::int64_t firstNumber = 0;   //   firstNumber

    bool HasRate() const { return rateNum > 0 && rateDen > 0; }
};

// The whole file's text.
std::string WriteTrackFile(const TrackFileHeader& header, const std::vector<TrackFrame>& frames);

// One frame's line, without the line end.
std::string WriteTrackFrameLine(std::int32_t frameIndex, const TrackFrame& frame);

// The header's line, without the line end; frameCount frames follow it.
std::string WriteTrackHeaderLine(const TrackFileHeader& header, std::int32_t frameCount);

// Parses one frame's line (as WriteTrackFrameLine writes it, the line end
// optional) of a clip of width x height frames, with the file's checks.
// Returns "" on success, else what is wrong.
std::string ReadTrackFrameLine(const std::string& line, std::int32_t width, std::int32_t height,
                               std::int32_t& frameIndex, TrackFrame& frame);

// Parses text. Returns "" on success, else one line naming the problem
// ("line 7: ..."). Does not throw but for std::bad_alloc.
std::string ReadTrackFile(const std::string& text, TrackFileHeader& header,
                          std::vector<TrackFrame>& frames);

}  // namespace vantrel
