// A key of the settings a persistent track state depends on: the values of
// every row in the Detection and Tracking groups (FNV-1a over their bits).
// Two settings with the same key give the same track states for the same
// clip, so caches and track files are keyed by it; drawing settings do not
// enter it. Rows added to those groups enter it by themselves.
#pragma once

#include <cstdint>

#include "core/render_settings.h"

namespace vantrel {

std::uint64_t TrackingSettingsKey(const RenderSettings& settings);

}  // namespace vantrel
