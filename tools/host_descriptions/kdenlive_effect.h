// The Kdenlive effect description of the frei0r filter (frei0r_vantrel.xml,
// for <prefix>/share/kdenlive/effects/): Kdenlive's own format, as its
// bundled frei0r descriptions use it. An <effect> whose tag and id are the
// MLT service, frei0r.vantrel (the id Kdenlive gave the filter when it built
// the panel from MLT's metadata, so existing projects find it), and one
// <parameter> per frei0r parameter, named by its index:
//
//   slider, angle  type="animated": Kdenlive shows frei0r number * factor,
//                  factor the range's width, so a range starting at 0 shows
//                  its real values (min, max), with decimals and suffix; the
//                  format has no offset, so a range starting elsewhere
//                  (Box Padding -100..200, angles -360..360) shows the amount
//                  above its start, said in the suffix ("px above -100") and
//                  the tooltip; default in frei0r's 0..1 (Kdenlive
//                  multiplies)
//   checkbox       type="bool", default 0 or 1
//   colour         type="color", default #rrggbb
//   popup          type="list", paramlist the choice numbers 1;2;..., and
//                  <paramlistdisplay> their texts separated by commas (a
//                  comma inside a text is written as U+201A, which looks
//                  the same)
//   Frame Rate     type="list" of common rates, default auto
//   paths          type="url"
//
// Kdenlive has no parameter groups in this format: each group starts with
// an XML comment naming it, and each tooltip (<comment>) starts with the
// group.
#pragma once

#include <string>
#include <vector>

#include "tools/host_descriptions/host_controls.h"

namespace vantrel::host_descriptions {

std::string KdenliveEffectXml(const std::vector<HostControl>& controls, const std::string& name,
                              const std::string& description, const std::string& author);

}  // namespace vantrel::host_descriptions
