// The Shotcut filter folder of the frei0r filter (filters/vantrel under
// Shotcut's share/shotcut/qml): Shotcut lists a filter only when such a
// folder describes it. meta.qml is the Metadata record Shotcut's loader
// reads (type Filter, the MLT service frei0r.vantrel, the UI file), ui.qml
// the panel: one row per frei0r parameter, under a heading per group, each
// control writing its frei0r property (the index) as the filter reads it:
//
//   slider, angle  Shotcut.SliderSpinner over the real range, written as
//                  (value - offset) / factor
//   checkbox       CheckBox, 1 or 0
//   colour         Shotcut.ColorPicker
//   popup          Shotcut.ComboBox of the choices, written as the number
//   Frame Rate     editable ComboBox of common rates
//   paths          TextField
//
// A new filter gets every default; `threads` is set to 1, since the filter
// needs whole frames (frei0r/host_checks.h).
#pragma once

#include <string>
#include <vector>

#include "tools/host_descriptions/host_controls.h"

namespace vantrel::host_descriptions {

std::string ShotcutMetadataQml(const std::string& name, const std::string& keywords);

std::string ShotcutUiQml(const std::vector<HostControl>& controls);

}  // namespace vantrel::host_descriptions
