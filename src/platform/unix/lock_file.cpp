// The lock file on Linux, with the guarantees lock_file.h gives.
#include "platform/lock_file.h"

#include <cerrno>
#include <chrono>

#include "platform/clock.h"
#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

namespace platform {
namespace {

constexpr int kLockFileFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
constexpr unsigned kLockFileMode = 0600;
// Between tries for a lock another process holds; short, as lines are written quickly.
constexpr unsigned kPollMs = 1;

// True for a lock file this layer made for this user (or root made).
bool Trusted(int fd) {
  struct stat info {};
  return g_systemCalls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_uid == g_systemCalls.geteuid() || info.st_uid == 0) && (info.st_mode & 077) == 0;
}

// Opens the lock file, replacing one that others could open or hold. Not open on failure.
FileDescriptor OpenTrusted(const char* path) {
  FileDescriptor fd = OpenFile(path, kLockFileFlags, kLockFileMode);
  if (fd.IsOpen() && Trusted(fd.Get())) return fd;
  // ELOOP: a symbolic link in its place; anything else is left to fail.
  if (!fd.IsOpen() && errno != ELOOP) return fd;
  fd = FileDescriptor();
  if (g_systemCalls.unlink(path) != 0) return fd;
  fd = OpenFile(path, kLockFileFlags | O_EXCL, kLockFileMode);
  if (fd.IsOpen() && !Trusted(fd.Get())) fd = FileDescriptor();
  return fd;
}

}  // namespace

LockFile::~LockFile() {
  if (heldFd_ >= 0) g_systemCalls.close(heldFd_);
}

LockWait LockFile::Lock(const char* path, unsigned timeoutMs) {
  if (path == nullptr || *path == '\0') return LockWait::Failed;
  const std::uint64_t deadline = TickCountMs() + timeoutMs;
  if (!threads_.try_lock_for(std::chrono::milliseconds(timeoutMs))) return LockWait::TimedOut;
  FileDescriptor fd = OpenTrusted(path);
  if (!fd.IsOpen()) {
    threads_.unlock();
    return LockWait::Failed;
  }
  for (;;) {
    if (g_systemCalls.flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      heldFd_ = fd.Release();
      return LockWait::Acquired;
    }
    const bool busy = errno == EWOULDBLOCK;
    if (!busy && errno != EINTR) break;
    const std::uint64_t now = TickCountMs();
    if (now >= deadline) {
      threads_.unlock();
      return LockWait::TimedOut;
    }
    if (busy) SleepMs(static_cast<unsigned>(deadline - now < kPollMs ? deadline - now : kPollMs));
  }
  threads_.unlock();
  return LockWait::Failed;
}

void LockFile::Unlock() {
  // Closing the only descriptor of the lock file releases its flock.
  g_systemCalls.close(heldFd_);
  heldFd_ = -1;
  threads_.unlock();
}

}  // namespace platform
