// A lock that serialises the threads of this process and every process that locks the same
// lock file, with a bounded wait. A holder that dies releases it (the kernel drops its lock).
//
// Linux choices: the lock is an exclusive flock on a lock file that only its owner may
// open (created 0600), so the right to take it is the right to write the files of that
// owner beside it: another user can neither stall it nor deny it. A lock file that is not
// a regular file, or that another user (root aside) owns, or that group or others may
// open, was not made by this layer: it is removed and made anew; if that is refused, the
// lock fails. A lock file of another owner that this process may not open fails too
// (EACCES), as the files it guards could not be written either. Threads of one process
// queue on an in-process mutex first, so that only one of them waits for the file lock.
// That wait blocks in the kernel, which hands the lock on as soon as its holder lets go
// (polling would let a busy process keep it from the others); a timer ends it at the
// deadline with the signal SIGRTMIN + 3, whose handler (installed by this layer on the
// first wait that has to block) does nothing. The lock is not recursive. Lock files are
// left in place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/native_handle.h"

namespace gw::platform {

enum class LockWait { Acquired, TimedOut, Failed };

class LockFile {
 public:
  LockFile() = default;
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Waits at most `timeoutMs` milliseconds for the lock of the file at `path`, creating
  // the file when there is none. Only Acquired must be followed by Unlock; Failed leaves
  // the reason in LastFileError() (files.h).
  LockWait Lock(const char* path, unsigned timeoutMs);
  void Unlock();

 private:
  // The threads' turn: a flag under a mutex, waited for with a condition variable (a
  // timed mutex would do, but ThreadSanitizer cannot follow its clock-based lock).
  bool TakeTurn(std::chrono::steady_clock::time_point until);
  void EndTurn();
  // The system's half, in this thread's turn: the lock of the file at `path` by
  // `deadline` (TickCountMs), kept in heldFd_ when Acquired; Failed records its reason.
  LockWait LockInTurn(const char* path, std::uint64_t deadline);

  std::mutex turnMutex_;
  std::condition_variable turnFree_;
  bool turnTaken_ = false;
  FileHandle heldFd_ = kNoFile;  // the locked lock file while a thread of this process holds it
};

}  // namespace gw::platform
