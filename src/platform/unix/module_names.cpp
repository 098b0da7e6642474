// The Linux names of the libraries loaded at run time.
#include "platform/module_names.h"

namespace gw::platform {

const char* const kHookLibraryName = "libspindle.so";
const char* const kSatelliteModuleSuffix = "gwrt.so";

}  // namespace gw::platform
