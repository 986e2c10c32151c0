// Popup values as a host hands them to the effect: the host numbers a
// popup's choices from 1, while RenderSettings and core/choices.h number
// them from 0. Host-side parameter tables in tests write a choice as
// HostPopupValue(kFillHatch) instead of its bare 1-based number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/choices.h"

namespace vantrel::test {

// The host's 1-based value of the 0-based choice `choice`.
constexpr std::int32_t HostPopupValue(std::int32_t choice) {
    return choice + 1;
}

// The host value of choice n modulo the list's length: cycles through every
// choice of a popup as n counts up.
template <std::size_t N>
constexpr std::int32_t HostChoiceOf(const ChoiceText (&)[N], int n) {
    return HostPopupValue(static_cast<std::int32_t>(static_cast<std::size_t>(n) % N));
}

}  // namespace vantrel::test
