// The tests run on Windows (or under Wine).
#include "support/this_system.h"

#include <winsock2.h>

namespace test_support {

bool RunsOnWindows() { return true; }

int SocketErrorOf(SocketFailure failure) {
  switch (failure) {
    case SocketFailure::Reset:
      return WSAECONNRESET;
    case SocketFailure::SendToGone:
      return WSAECONNRESET;
    case SocketFailure::Refused:
      return WSAECONNREFUSED;
    case SocketFailure::NoSocket:
      break;
  }
  return WSAENOTSOCK;
}

}  // namespace test_support
