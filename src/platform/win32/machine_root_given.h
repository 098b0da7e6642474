// Whether the process runs on a machine root (GATEWRIGHT_SYSROOT: the fake machines of the
// tests and the demo) rather than on the Windows machine itself.
#pragma once

namespace gw::platform {

bool MachineRootGiven();

}  // namespace gw::platform
