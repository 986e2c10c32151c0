// A host error code raised inside a command.
//
// A command handler that must abandon its work with a specific code (after
// releasing what it holds) throws RaisedError; the guard in EffectMain
// returns the code to the host. Nothing of this type leaves the plug-in.
#pragma once

#include "hostapi/host_interface.h"

namespace vantrel {

struct RaisedError {
    PF_Err code = PF_Err_INTERNAL_STRUCT_DAMAGED;  // code returned to the host
};

[[noreturn]] inline void RaiseError(PF_Err code) {
    throw RaisedError{code};
}

}  // namespace vantrel
