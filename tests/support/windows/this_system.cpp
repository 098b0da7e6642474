// The tests run on Windows (or under Wine).
#include "support/this_system.h"

#include <winsock2.h>
// clang-format off: windows.h after winsock2.h.
#include <windows.h>
// clang-format on

namespace test_support {

bool RunsOnWindows() { return true; }

// Wine's ntdll exports its version; Windows' has no such export.
bool RunsUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int SystemSocketError(SocketFailure failure) {
  switch (failure) {
    case SocketFailure::Reset:
    case SocketFailure::SendToGone:  // Windows keeps saying that the peer reset it
      return WSAECONNRESET;
    case SocketFailure::Refused:
      return WSAECONNREFUSED;
    case SocketFailure::NoSocket:
      break;
  }
  return WSAENOTSOCK;
}

}  // namespace test_support
