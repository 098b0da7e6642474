// The tests run on Linux.
#include "support/this_system.h"

#include <cerrno>

namespace test_support {

bool RunsOnWindows() { return false; }

bool RunsUnderWine() { return false; }

int SystemSocketError(SocketFailure failure) {
  // Each failure maps to the errno a Linux socket call gives for it. NoSocket, and any value
  // outside the enum, falls to EBADF.
  switch (failure) {
    case SocketFailure::Reset:
      return ECONNRESET;
    case SocketFailure::SendToGone:
      return EPIPE;
    case SocketFailure::Refused:
      return ECONNREFUSED;
    case SocketFailure::NoSocket:
      break;
  }
  return EBADF;
}

}  // namespace test_support
