// The file names of the libraries the program loads at run time, which differ by system:
// the agent's log hook library and the suffix of the satellite resource modules.
#pragma once

namespace gw::platform {

// The hook library, beside the program or one folder up: "spindle.dll" on Windows,
// "libspindle.so" on Linux.
extern const char* const kHookLibraryName;
// What follows the three-letter language code in a satellite resource module's name:
// "gwrt.dll" on Windows (DEUgwrt.dll), "gwrt.so" on Linux (DEUgwrt.so).
extern const char* const kSatelliteModuleSuffix;

}  // namespace gw::platform
