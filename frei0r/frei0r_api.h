// The frei0r interface header with C linkage: frei0r.h declares the plug-in
// functions without extern "C" of its own.
#pragma once

extern "C" {
#include <frei0r.h>
}
