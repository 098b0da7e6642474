// A mutex shared by the threads of this process and by every process that opens the
// same name. A holder that dies leaves it abandoned: the next waiter owns it.
#pragma once

#include <memory>

namespace platform {

enum class MutexWait { Acquired, Abandoned, TimedOut, Failed };

class NamedMutex {
 public:
  // Opens the mutex of that name, creating it when there is none. Null on failure.
  static std::unique_ptr<NamedMutex> Open(const char* name);
  virtual ~NamedMutex() = default;
  // Waits at most `timeoutMs` milliseconds.
  virtual MutexWait Lock(unsigned timeoutMs) = 0;
  virtual void Unlock() = 0;
};

}  // namespace platform
