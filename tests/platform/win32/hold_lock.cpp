// A helper program for the Windows lock-file tests: takes the lock of the file named by
// its first argument, says so by setting the event named by the second, waits for the
// event named by the third, and then lets go (exit 0) or, given "die" fourth, ends without
// letting go (exit 3), as a holder that crashes.
#include <windows.h>

#include <cstring>

#include "platform/lock_file.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  gw::platform::LockFile lock;
  if (lock.Lock(argv[1], 0) != gw::platform::LockWait::Acquired) return 1;
  const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
  const HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
  if (held == nullptr || go == nullptr || !SetEvent(held)) return 1;
  if (WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) return 1;
  if (std::strcmp(argv[4], "die") == 0) TerminateProcess(GetCurrentProcess(), 3);
  lock.Unlock();
  return 0;
}
