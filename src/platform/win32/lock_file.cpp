// The lock file on Windows: an exclusive LockFileEx byte-range lock on the lock file.
//
// Windows choices: the lock file gets the folder's inherited access rules, so whoever may
// write the files beside it may take the lock, as on Linux; a reparse point in its place
// is removed and the file made anew. A blocking LockFileEx has no time limit, so the wait
// tries LOCKFILE_FAIL_IMMEDIATELY every kPollMs until the deadline; the holders keep the
// lock for one line of a log. A holder that dies releases it (the system drops the locks
// of a closed handle).
#include "platform/lock_file.h"

#include <cerrno>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

constexpr unsigned kPollMs = 2;

bool TryLock(HANDLE file) {
  OVERLAPPED whole{};
  return g_systemCalls.LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                                  0, &whole) != FALSE;
}

LockWait WaitForLock(HANDLE file, std::uint64_t deadline) {
  for (;;) {
    if (TryLock(file)) return LockWait::Acquired;
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
      RecordLastWindowsFailure();
      return LockWait::Failed;
    }
    if (TickCountMs() >= deadline) return LockWait::TimedOut;
    g_systemCalls.Sleep(kPollMs);
  }
}

OwnedHandle OpenLockFile(const char* path) {
  const std::wstring wide = Wide(path);
  const DWORD standing = g_systemCalls.GetFileAttributesW(wide.c_str());
  if (standing != INVALID_FILE_ATTRIBUTES && (standing & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      !g_systemCalls.DeleteFileW(wide.c_str())) {
    RecordLastWindowsFailure();
    return OwnedHandle();
  }
  OwnedHandle file =
      OpenPath(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.IsOpen()) {
    RecordLastWindowsFailure();
  } else if (g_systemCalls.GetFileType(file.Get()) != FILE_TYPE_DISK) {
    RecordFileFailure(EINVAL);
    file = OwnedHandle();
  }
  return file;
}

}  // namespace

LockFile::~LockFile() {
  if (heldFd_ != kNoFile) g_systemCalls.CloseHandle(heldFd_);
}

LockWait LockFile::LockInTurn(const char* path, std::uint64_t deadline) {
  OwnedHandle file = OpenLockFile(path);
  const LockWait result = file.IsOpen() ? WaitForLock(file.Get(), deadline) : LockWait::Failed;
  if (result == LockWait::Acquired) heldFd_ = file.Release();
  return result;
}

void LockFile::Unlock() {
  // Closing the only handle of the lock file releases its lock.
  g_systemCalls.CloseHandle(heldFd_);
  heldFd_ = kNoFile;
  EndTurn();
}

}  // namespace gw::platform
