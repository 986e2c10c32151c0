// A key of the settings a persistent track state depends on: the values of
// every row in the Detection and Tracking groups (FNV-1a over their bits),
// and of every row of the Blob Filters, Background and Track Rules groups that is not at
// its default (with its position), so keys made before those came are kept.
// Two settings with the same key give the same track states for the same
// clip, so caches and track files are keyed by it; drawing settings do not
// enter it. Rows added to those groups enter it by themselves.
//
// The key is taken over the values as the reader left them: Min and Max
// Blob Area are the effective areas in frame pixels, after the preview's
// downsample factor and, with HUD Scale "Relative to 1080p", (H / 1080)
// squared. So two renders key alike exactly when detection sees the same
// areas, whichever HUD Scale produced them (HUD Scale itself, a Layout row,
// does not enter), and every caller must read its settings with the layer's
// full-resolution height in inData for the keys to agree.
#pragma once

#include <cstdint>

#include "core/render_settings.h"

namespace vantrel {

std::uint64_t TrackingSettingsKey(const RenderSettings& settings);

}  // namespace vantrel
