// Parameter registration: the rows of the parameter table handed to the
// host's add_param callback, in table order.
//
// Each row becomes one PF_ParamDef cleared to zeros and filled with its type,
// name, identifier and the value fields of its kind (defaults equal to
// current values). Registration stops at the first non-zero code the host
// returns; num_params is set to 110 only when all 109 rows were accepted.
// Nothing is allocated; cost is 109 callback calls.
#pragma once

#include "host/host_interface.h"
#include "host/param_table.h"

namespace vantrel {

// The host definition record of one table row (the input layer row gives an
// all-zero record of type PF_Param_LAYER).
PF_ParamDef MakeParamDef(const ParamRow& row);

// Registers rows 1..109 with the host. Returns 0, the first non-zero code
// add_param returned, or PF_Err_INTERNAL_STRUCT_DAMAGED when the host
// records or its add_param callback are missing.
PF_Err RegisterParameters(PF_InData* inData, PF_OutData* outData);

}  // namespace vantrel
