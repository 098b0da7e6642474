// A mutex shared by the threads of this process and by every process that opens the
// same name. A holder that dies leaves it abandoned: the next waiter owns it.
//
// Linux choices: the mutex is a process-shared, robust pthread mutex in POSIX shared
// memory. Its shared-memory name is "/gatewright-mutex-" followed by the name with every
// character other than A-Z, a-z, 0-9, '.', '_' and '-' written as "%XX" (so distinct names
// stay distinct); a name whose shared-memory name would exceed 255 characters cannot be
// opened. Names compare with case. The memory is created readable and writable by its
// owner only (0600), so processes of other users cannot stall or take over the mutex; a
// process of another user cannot open it (Open gives null). As a Windows mutex, it is
// recursive: its owning thread may lock it again and unlocks it as often. The memory
// outlives the processes that use it (Remove deletes the name).
#pragma once

#include <memory>

namespace platform {

enum class MutexWait { Acquired, Abandoned, TimedOut, Failed };

class NamedMutex {
 public:
  // Opens the mutex of that name, creating it when there is none. Null on failure.
  static std::unique_ptr<NamedMutex> Open(const char* name);
  // Deletes the name: a later Open creates a new mutex, while those already open keep
  // working among themselves. False when there was no such name.
  static bool Remove(const char* name);
  virtual ~NamedMutex() = default;
  // Waits at most `timeoutMs` milliseconds. Abandoned: the previous owner died holding
  // it; the caller owns it now (the state it guards may be half-written).
  virtual MutexWait Lock(unsigned timeoutMs) = 0;
  virtual void Unlock() = 0;
};

}  // namespace platform
