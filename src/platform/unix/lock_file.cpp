// The lock file on Linux, with the guarantees lock_file.h gives.
#include "platform/lock_file.h"

#include <cerrno>
#include <chrono>

#include "platform/clock.h"
#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

constexpr int kLockFileFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK;
constexpr unsigned kLockFileMode = 0600;
// After the deadline the timer goes on firing at this interval, so that a signal that came
// just before the flock call began cannot leave it blocked.
constexpr long kRepeatNs = 5 * 1000000L;

void Interrupted(int) {}  // only ends a blocking flock with EINTR

// The signal that ends a wait, its handler installed once, without SA_RESTART.
int InterruptSignal() {
  static const int signal = [] {
    const int chosen = SIGRTMIN + 3;
    struct sigaction action {};
    action.sa_handler = &Interrupted;
    sigemptyset(&action.sa_mask);
    return g_systemCalls.sigaction(chosen, &action, nullptr) == 0 ? chosen : -1;
  }();
  return signal;
}

// A timer that signals the calling thread from `deadline` on; deleted when it goes.
class WaitTimer {
 public:
  explicit WaitTimer(std::uint64_t deadline) {
    const int signal = InterruptSignal();
    if (signal < 0) return;
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = g_systemCalls.gettid();  // glibc 2.36 does not name it
    if (g_systemCalls.timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    armed_ = true;
    const std::uint64_t now = TickCountMs();
    const std::uint64_t remaining = deadline > now ? deadline - now : 0;
    struct itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(remaining / 1000);
    when.it_value.tv_nsec = static_cast<long>(remaining % 1000) * 1000000L;
    if (remaining == 0) when.it_value.tv_nsec = 1;  // zero would disarm it
    when.it_interval.tv_nsec = kRepeatNs;
    if (g_systemCalls.timer_settime(timer_, 0, &when, nullptr) != 0) {
      g_systemCalls.timer_delete(timer_);
      armed_ = false;
    }
  }
  ~WaitTimer() {
    if (armed_) g_systemCalls.timer_delete(timer_);
  }
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;
  bool Armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool armed_ = false;
};

// Takes the flock of `fd` by `deadline`. The wait blocks in the kernel, which wakes a
// waiter as soon as the holder lets go: polling would let a busy process keep the lock
// from the others.
LockWait WaitForLock(int fd, std::uint64_t deadline) {
  if (g_systemCalls.flock(fd, LOCK_EX | LOCK_NB) == 0) return LockWait::Acquired;
  if (errno != EWOULDBLOCK) return LockWait::Failed;
  if (TickCountMs() >= deadline) return LockWait::TimedOut;
  const WaitTimer timer(deadline);
  if (!timer.Armed()) return LockWait::Failed;
  for (;;) {
    if (g_systemCalls.flock(fd, LOCK_EX) == 0) return LockWait::Acquired;
    if (errno != EINTR) return LockWait::Failed;
    if (TickCountMs() >= deadline) return LockWait::TimedOut;
  }
}

// True for a lock file this layer made for this user (or root made).
bool Trusted(int fd) {
  struct stat info {};
  return g_systemCalls.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_uid == g_systemCalls.geteuid() || info.st_uid == 0) && (info.st_mode & 077) == 0;
}

// True when a symbolic link, FIFO or anything but a regular file stands at `path`.
bool PlantedEntry(const char* path) {
  struct stat info {};
  const int saved = errno;
  const bool planted = g_systemCalls.lstat(path, &info) == 0 && !S_ISREG(info.st_mode) &&
                       !S_ISDIR(info.st_mode);
  errno = saved;
  return planted;
}

// Opens the lock file, replacing one that others could open or hold. Not open on failure.
FileDescriptor OpenTrusted(const char* path) {
  FileDescriptor fd = OpenFile(path, kLockFileFlags, kLockFileMode);
  if (fd.IsOpen() && Trusted(fd.Get())) return fd;
  // ELOOP: a symbolic link in its place. Where the system protects links and FIFOs in
  // shared folders, opening one of another user is refused (EACCES) instead. A regular
  // lock file that may not be opened is left to fail.
  if (!fd.IsOpen() && errno != ELOOP && !(errno == EACCES && PlantedEntry(path))) return fd;
  fd = FileDescriptor();
  if (g_systemCalls.unlink(path) != 0) return fd;
  fd = OpenFile(path, kLockFileFlags | O_EXCL, kLockFileMode);
  if (fd.IsOpen() && !Trusted(fd.Get())) fd = FileDescriptor();
  return fd;
}

// True when `path` still names the file open at `fd`.
bool StillAtPath(int fd, const char* path) {
  struct stat open {};
  struct stat named {};
  return g_systemCalls.fstat(fd, &open) == 0 && g_systemCalls.stat(path, &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

LockFile::~LockFile() {
  if (heldFd_ >= 0) g_systemCalls.close(heldFd_);
}

LockWait LockFile::LockInTurn(const char* path, std::uint64_t deadline) {
  for (;;) {
    FileDescriptor fd = OpenTrusted(path);
    const LockWait result = fd.IsOpen() ? WaitForLock(fd.Get(), deadline) : LockWait::Failed;
    if (result != LockWait::Acquired) {
      if (result == LockWait::Failed) RecordFileFailure(errno);
      return result;
    }
    // A lock file replaced while this process waited (see OpenTrusted) guards nothing
    // any more: the others lock the new one.
    if (StillAtPath(fd.Get(), path)) {
      heldFd_ = fd.Release();
      return LockWait::Acquired;
    }
    if (TickCountMs() >= deadline) return LockWait::TimedOut;
  }
}

void LockFile::Unlock() {
  // Closing the only descriptor of the lock file releases its flock.
  g_systemCalls.close(heldFd_);
  heldFd_ = -1;
  EndTurn();
}

}  // namespace gw::platform
