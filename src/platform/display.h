// Whether a desktop display can be reached, asked before any window toolkit starts (a
// toolkit that cannot open its display ends the process).
#pragma once

namespace gw::platform {

// True when the X display named by DISPLAY accepts a connection (through libxcb, loaded
// only for the question), or when WAYLAND_DISPLAY names a socket that exists (a name
// without '/' lies in XDG_RUNTIME_DIR).
bool DisplayAvailable();

}  // namespace gw::platform
