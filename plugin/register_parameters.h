// Parameter registration: the rows of the parameter table handed to the
// host's add_param callback, in table order, each as the definition record
// of params/param_defs.h. Registration stops at the first non-zero code the
// host returns; num_params is set to the table's size only when every row
// was accepted. Nothing is allocated; cost is one callback call per row.
#pragma once

#include "hostapi/host_interface.h"

namespace vantrel {

// Registers rows 1..N-1 of the parameter table with the host. Returns 0, the first non-zero code
// add_param returned, or PF_Err_INTERNAL_STRUCT_DAMAGED when the host
// records or its add_param callback are missing.
PF_Err RegisterParameters(PF_InData* inData, PF_OutData* outData);

}  // namespace vantrel
