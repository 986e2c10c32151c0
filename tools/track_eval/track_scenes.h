// Synthetic tracking scenes with known identities: white discs on black,
// each frame drawn in code with the true centre and identity of every
// object that is visible in it.
//
// Scenes (320 x 240 unless said otherwise):
//   size swap  two still discs whose areas cross (the larger becomes the smaller)
//   occlusion  three discs moving; the middle one is hidden for four frames
//   crossing   two discs on one line pass through each other, one blob for
//              several frames
//   fast       three discs moving at up to 5 % of the frame diagonal a frame
//   sixty      60 small discs moving at once, bouncing off the frame edges (640 x 360)
//   flicker    four moving discs plus one-frame specks of noise
//
// Memory: the frames of one scene (320 x 240 x 4 bytes each) and its truth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_types.h"

namespace vantrel::track_eval {

struct TruthObject {
    std::int32_t id = 0;  // the object's identity, stable for the whole scene
    float cx = 0.0f;      // true centre, frame pixels
    float cy = 0.0f;
};

struct SceneFrame {
    std::int32_t width = 0;            // pixels
    std::int32_t height = 0;           // pixels
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, alpha red green blue
    std::vector<TruthObject> truth;    // objects visible in this frame (noise excluded)
};

struct Scene {
    std::string name;
    std::int32_t width = 320;
    std::int32_t height = 240;
    float matchRadius = 6.0f;        // a track within this many pixels of a true centre is on it
    std::int32_t confirmFrames = 1;  // Confirm Frames the scene is tracked with
    std::vector<SceneFrame> frames;
};

// The frame's pixels as a view.
FrameBuffer View(SceneFrame& frame, std::int32_t width, std::int32_t height);

// Every scene above, in that order.
std::vector<Scene> MakeTrackScenes();

}  // namespace vantrel::track_eval
