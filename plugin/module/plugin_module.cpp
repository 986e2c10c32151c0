// The plug-in binary: the effect library linked into one shared library (or
// Windows DLL) that exports EffectMain and the two registration entry points
// (PluginDataEntryFunction, PluginDataEntryFunction2) and nothing else. The entry points themselves
// live in plugin/effect_main.cpp; this unit only pins their signatures to the host interface's types.
#include <type_traits>

#include "plugin/effect_main.h"

static_assert(std::is_same_v<decltype(&EffectMain), PF_EffectMainFunc>,
              "EffectMain must match the host's entry point type");
static_assert(std::is_same_v<decltype(&PluginDataEntryFunction), PF_PluginDataEntryFunc>,
              "PluginDataEntryFunction must match the host's registration entry type");
static_assert(std::is_same_v<decltype(&PluginDataEntryFunction2), PF_PluginDataEntryFunc2>,
              "PluginDataEntryFunction2 must match the host's version-2 registration entry type");
