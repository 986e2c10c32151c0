// The one naming rule of every output that names a track: its id in at
// least two digits ("07", "99", "123", "1000"), a function of the id alone.
// So a track has the same name in every file of one export, in every
// export of the clip whatever its number of tracks, and in the mattes,
// which are written frame by frame before the clip's largest id is known.
//
//   keyframe and tracker files  track_07.txt
//   Nuke Transform nodes        Track07
//   After Effects null layers   Track 07
//   mattes, csv and json        track07
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantrel::cli {

inline std::string TrackIdText(std::int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(id));
    return text;
}

// The name of a track's object in the mattes and the tables.
inline std::string TrackObjectName(std::int32_t id) {
    return "track" + TrackIdText(id);
}

// The file of one track in a per-track folder (ae-keyframes, nuke).
inline std::string TrackFileName(std::int32_t id) {
    return "track_" + TrackIdText(id) + ".txt";
}

// Whether a name in a per-track folder is a track's file of this or any
// earlier export: "track_", two digits or more (earlier exports padded
// every id to the largest's width), ".txt". An export owns these names.
inline bool IsTrackFileName(const std::string& name) {
    constexpr std::size_t kHead = 6;  // "track_"
    constexpr std::size_t kTail = 4;  // ".txt"
    if (name.size() < kHead + 2 + kTail || name.compare(0, kHead, "track_") != 0 ||
        name.compare(name.size() - kTail, kTail, ".txt") != 0) {
        return false;
    }
    for (std::size_t i = kHead; i < name.size() - kTail; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

}  // namespace vantrel::cli
