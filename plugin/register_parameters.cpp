#include "plugin/register_parameters.h"

#include "params/param_defs.h"
#include "params/param_index.h"

namespace vantrel {

PF_Err RegisterParameters(PF_InData* inData, PF_OutData* outData) {
    if (inData == nullptr || outData == nullptr || inData->inter.add_param == nullptr) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    for (int index = kParamInputLayer + 1; index < kParamCount; ++index) {
        PF_ParamDef def = MakeParamDef(kParamTable[index]);
        if (const PF_Err err = inData->inter.add_param(inData->effect_ref, -1, &def)) return err;
    }
    outData->num_params = kParamCount;
    return PF_Err_NONE;
}

}  // namespace vantrel
