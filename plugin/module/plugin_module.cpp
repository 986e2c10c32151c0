// The plug-in binary: the effect library linked into one shared library (or
// Windows DLL) that exports EffectMain and PluginDataEntryFunction and
// nothing else. The entry points themselves live in host/effect_main.cpp;
// this unit only pins their signatures to the host interface's types.
#include <type_traits>

#include "plugin/effect_main.h"

static_assert(std::is_same_v<decltype(&EffectMain), PF_EffectMainFunc>,
              "EffectMain must match the host's entry point type");
static_assert(std::is_same_v<decltype(&PluginDataEntryFunction), PF_PluginDataEntryFunc>,
              "PluginDataEntryFunction must match the host's registration entry type");
