#include "params/settings_key.h"

#include <cstring>

#include "core/hashing.h"
#include "params/param_table.h"

namespace vantrel {

namespace {

bool InTrackingGroups(const ParamRow& row) {
    return std::strcmp(row.group, "Detection") == 0 || std::strcmp(row.group, "Tracking") == 0;
}

// Groups added later whose rows change what detection finds. A row of
// theirs enters the key only when its value differs from the table's
// default, so every key made before they came stays what it was (and
// track files written then stay valid for the settings they were made with).
bool InLaterDetectionGroups(const ParamRow& row) {
    return std::strcmp(row.group, "Blob Filters") == 0 ||
           std::strcmp(row.group, "Background") == 0 ||
           std::strcmp(row.group, "Background Model") == 0 ||
           std::strcmp(row.group, "Track Rules") == 0 ||
           std::strcmp(row.group, "Detection Rules") == 0;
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
    std::uint64_t h = kFnv64OffsetBasis;
    for (const ParamRow& row : kParamTable) {
        if (!InTrackingGroups(row)) {
            if (!InLaterDetectionGroups(row) || AtDefault(row, settings)) continue;
            // The row's position first: two rows cannot stand in for each other.
            const std::int32_t index = row.index;
            h = Fnv1a64Bytes(h, &index, sizeof index);
        }
        const SettingsField& f = row.field;
        if (f.number != nullptr) {
            const float v = settings.*f.number;
            h = Fnv1a64Bytes(h, &v, sizeof v);
        } else if (f.integer != nullptr) {
            const std::int32_t v = settings.*f.integer;
            h = Fnv1a64Bytes(h, &v, sizeof v);
        } else if (f.flag != nullptr) {
            const unsigned char v = settings.*f.flag ? 1 : 0;
            h = Fnv1a64Bytes(h, &v, sizeof v);
        } else if (f.color != nullptr) {
            const ColorRGBA& c = settings.*f.color;
            const float v[4] = {c.r, c.g, c.b, c.a};
            h = Fnv1a64Bytes(h, v, sizeof v);
        }
    }
    return h;
}

}  // namespace vantrel
