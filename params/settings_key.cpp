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

}  // namespace

std::uint64_t TrackingSettingsKey(const RenderSettings& settings) {
    // The effective (already scaled) values: see the header.
    std::uint64_t h = kFnvOffset;
    for (const ParamRow& row : kParamTable) {
        if (!InTrackingGroups(row)) continue;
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
