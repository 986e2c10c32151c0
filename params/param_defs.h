// The host's definition record of one parameter row.
//
// Each row becomes one PF_ParamDef cleared to zeros and filled with its type,
// name (cut to the record's 31 characters), identifier and the value fields
// of its kind, with the current value equal to the default. The input layer
// row gives an all-zero record of type PF_Param_LAYER. Registration hands
// these records to the host; the frei0r adapter and the renderer keep them
// as their value records. Nothing is allocated.
#pragma once

#include "hostapi/host_interface.h"
#include "params/param_table.h"

namespace vantrel {

PF_ParamDef MakeParamDef(const ParamRow& row);

}  // namespace vantrel
