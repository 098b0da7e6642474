// Whether a desktop can be reached, on Windows: the process's window station is an
// interactive one (a service's or a locked-down station is not).
#include "platform/display.h"

#include "platform/win32/system_calls.h"

namespace gw::platform {

bool DisplayAvailable() {
  HWINSTA station = g_systemCalls.GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!g_systemCalls.GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed))
    return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace gw::platform
