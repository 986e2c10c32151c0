#include "params/settings_key.h"

#include <cstring>

#include "params/param_table.h"

namespace vantrel {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Mix(std::uint64_t& h, const void* data, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
}

bool InTrackingGroups(const ParamRow& row) {
    return std::strcmp(row.group, "Detection") == 0 || std::strcmp(row.group, "Tracking") == 0;
}

// Groups added later whose rows change what detection finds. A row of
// theirs enters the key only when its value differs from the table's
// default, so every key made before they came stays what it was (and
// track files written then stay valid for the settings they were made with).
bool InLaterDetectionGroups(const ParamRow& row) {
    return std::strcmp(row.group, "Blob Filters") == 0 ||
           std::strcmp(row.group, "Background") == 0;
}

// True when the row's field holds the row's registered default.
bool AtDefault(const ParamRow& row, const RenderSettings& settings) {
    const SettingsField& f = row.field;
    if (f.number != nullptr) return settings.*f.number == row.defaultValue;
    if (f.integer != nullptr) {
        const float registered =
            row.kind == ParamKind::kPopup ? row.defaultValue - 1.0f : row.defaultValue;
        return static_cast<float>(settings.*f.integer) == registered;
    }
    if (f.flag != nullptr) return settings.*f.flag == (row.defaultValue != 0.0f);
    return true;  // no colour rows in those groups
}

}  // namespace

std::uint64_t TrackingSettingsKey(const RenderSettings& settings) {
    // The effective (already scaled) values: see the header.
    std::uint64_t h = kFnvOffset;
    for (const ParamRow& row : kParamTable) {
        if (!InTrackingGroups(row)) {
            if (!InLaterDetectionGroups(row) || AtDefault(row, settings)) continue;
            // The row's position first: two rows cannot stand in for each other.
            const std::int32_t index = row.index;
            Mix(h, &index, sizeof index);
        }
        const SettingsField& f = row.field;
        if (f.number != nullptr) {
            const float v = settings.*f.number;
            Mix(h, &v, sizeof v);
        } else if (f.integer != nullptr) {
            const std::int32_t v = settings.*f.integer;
            Mix(h, &v, sizeof v);
        } else if (f.flag != nullptr) {
            const unsigned char v = settings.*f.flag ? 1 : 0;
            Mix(h, &v, sizeof v);
        } else if (f.color != nullptr) {
            const ColorRGBA& c = settings.*f.color;
            const float v[4] = {c.r, c.g, c.b, c.a};
            Mix(h, v, sizeof v);
        }
    }
    return h;
}

}  // namespace vantrel
