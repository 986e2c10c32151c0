// Popup values as a host hands them to the effect: the host numbers a
// popup's choices from 1, while RenderSettings and core/choices.h number
// them from 0. Host-side parameter tables in tests write a choice as
// HostPopupValue(kFillHatch) instead of its bare 1-based number.
#pragma once

#include <cstdint>

#include "core/choices.h"

namespace vantrel::test {

// The host's 1-based value of the 0-based choice `choice`.
constexpr std::int32_t HostPopupValue(std::int32_t choice) {
    return choice + 1;
}

}  // namespace vantrel::test
