// The lock file's queue of the threads of one process, the same on both systems.
#include "platform/lock_file.h"

namespace platform {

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

}  // namespace platform
