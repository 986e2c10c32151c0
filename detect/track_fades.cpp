#include "detect/track_fades.h"

#include <algorithm>
#include <cstdint>

namespace vantrel {

float FadeInOpacity(const Track& track, const TrackFrame& state, const RenderSettings& settings) {
    const std::int32_t frames = settings.fadeIn;
    if (frames <= 0) return 1.0f;
    // First seen on the clip's first frame: shown at once.
    if (state.steps - 1 - track.age <= 0) return 1.0f;
    const std::int32_t confirm = std::max<std::int32_t>(settings.confirmFrames, 1);
    const std::int64_t sinceConfirmed = static_cast<std::int64_t>(track.age) - (confirm - 1);
    if (sinceConfirmed >= frames) return 1.0f;
    const float k = static_cast<float>(sinceConfirmed < 0 ? 0 : sinceConfirmed);
    return (k + 1.0f) / (static_cast<float>(frames) + 1.0f);
}

float FadeOutOpacity(const Track& track, const RenderSettings& settings) {
    if (track.status != TrackStatus::kLost) return 0.0f;
    const std::int32_t span = std::min(settings.fadeOut, settings.lostFrames);
    if (span <= 0 || track.misses < 1 || track.misses > span) return 0.0f;
    return 1.0f - static_cast<float>(track.misses) / (static_cast<float>(span) + 1.0f);
}

void ApplyTrackFades(const TrackFrame& state, std::vector<Blob>& shown,
                     const RenderSettings& settings) {
    if (settings.fadeIn > 0) {
        const std::vector<const Track*> tracks = ShownTracks(state, settings.trackIds);
        const std::size_t n = std::min(tracks.size(), shown.size());
        for (std::size_t i = 0; i < n; ++i) {
            shown[i].opacity = FadeInOpacity(*tracks[i], state, settings);
        }
    }
    if (settings.fadeOut <= 0) return;
    const std::size_t firstLost = shown.size();
    for (const Track& t : state.tracks) {
        const float opacity = FadeOutOpacity(t, settings);
        if (!(opacity > 0.0f)) continue;
        Blob b = BlobOfTrack(t, settings.trackIds ? t.id : static_cast<std::int32_t>(shown.size()));
        b.newborn = 0;
        b.lost = 1;
        b.opacity = opacity;
        shown.push_back(b);
    }
    if (settings.trackIds && shown.size() > firstLost) {
        std::stable_sort(shown.begin(), shown.end(),
                         [](const Blob& a, const Blob& b) { return a.id < b.id; });
    }
}

std::vector<Blob> ShownBlobsOfState(const TrackFrame& state, const RenderSettings& settings) {
    std::vector<Blob> blobs = BlobsOfState(state, settings.trackIds);
    ApplyTrackFades(state, blobs, settings);
    return blobs;
}

}  // namespace vantrel
