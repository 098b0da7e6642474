// The lock file's queue of the threads of one process and the bounds of a wait, the same
// on both systems.
#include "platform/lock_file.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/file_failure.h"

namespace gw::platform {

bool LockFile::TakeTurn(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(turnMutex_);
  if (!turnFree_.wait_until(lock, until, [this] { return !turnTaken_; })) return false;
  turnTaken_ = true;
  return true;
}

void LockFile::EndTurn() {
  {
    const std::lock_guard<std::mutex> lock(turnMutex_);
    turnTaken_ = false;
  }
  turnFree_.notify_one();
}

LockWait LockFile::Lock(const char* path, unsigned timeoutMs) {
  if (path == nullptr || *path == '\0') {
    RecordFileFailure(EINVAL);
    return LockWait::Failed;
  }
  const std::uint64_t deadline = TickCountMs() + timeoutMs;
  if (!TakeTurn(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))) {
    return LockWait::TimedOut;
  }
  const LockWait result = LockInTurn(path, deadline);
  if (result != LockWait::Acquired) EndTurn();
  return result;
}

}  // namespace gw::platform
