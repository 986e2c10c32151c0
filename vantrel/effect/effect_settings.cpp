// The effect's settings as the command line gives them (effect_settings.h).

#include "vantrel/effect/effect_settings.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "clip/frame_needs.h"
#include "params/read_settings.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/effect/frame_getter.h"

namespace vantrel::cli {

ParamTable BuildParams(const PluginHost& plugin, const CommandOptions& options,
                       const char* builtInPreset) {
    ParamTable params(plugin.Definitions());
    if (builtInPreset) params.LoadPresetText(builtInPreset, "built-in showcase preset");
    for (const std::string& preset : options.presets) params.LoadPreset(FindPreset(preset));
    for (const std::string& set : options.sets) params.SetFromArgument(set);
    return params;
}

std::vector<PF_ParamDef*> ParamEntries(std::vector<PF_ParamDef>& values) {
    std::vector<PF_ParamDef*> entries(values.size(), nullptr);
    for (std::size_t i = 1; i < values.size(); ++i) entries[i] = &values[i];
    return entries;
}

RenderSettings SettingsOfRequests(const ParamTable& params, Rate rate, std::int32_t frameWidth,
                                  std::int32_t frameHeight) {
    // The settings as pre-render reads them, far enough into the clip that
    // no request is cut short at time 0 (the values are the same at every
    // time: the command line sets no keyframes).
    std::vector<PF_ParamDef> values = params.Values();
    const std::vector<PF_ParamDef*> array = ParamEntries(values);
    PF_InData inData{};
    inData.width = frameWidth;
    inData.height = frameHeight;
    inData.time_step = rate.den;
    inData.time_scale = static_cast<std::uint32_t>(rate.num);
    inData.current_time = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{rate.den} * (kMaxLookback + 1), std::numeric_limits<std::int32_t>::max()));
    RenderSettings settings;
    InitRenderSettings(settings);
    ReadRenderSettings(&inData, array.data(), settings);
    return settings;
}

int FramesBackNeeded(const RenderSettings& settings) {
    return std::min(FramesBackRead(settings), kMaxLookback);
}

bool StepsHistory(const RenderSettings& settings, bool trackStatesGiven, bool plateGiven) {
    const FrameNeeds needs = NeedsOfFrame(settings, ClipTime{}, plateGiven);
    return (needs.persistent && !trackStatesGiven) || needs.learnsBackground;
}

}  // namespace vantrel::cli
