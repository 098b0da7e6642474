// The Windows names of the libraries loaded at run time, the design's own.
#include "platform/module_names.h"

namespace gw::platform {

const char* const kHookLibraryName = "spindle.dll";
const char* const kSatelliteModuleSuffix = "gwrt.dll";

}  // namespace gw::platform
