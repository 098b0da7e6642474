// Whether a desktop can be reached, on Windows: the process's window station is an
// interactive one (a service's or a locked-down station is not).
#include "platform/display.h"

#include "platform/win32/system_calls.h"

namespace platform {

bool DisplayAvailable() {
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace platform
