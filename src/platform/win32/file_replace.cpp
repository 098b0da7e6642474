// Replacing a file's contents through a temporary file beside it on Windows, keeping who
// may read it (ReplaceFileW keeps the replaced file's access list); new files through the
// same temporary, renamed into place with MoveFileExW.
//
// Windows choices: a reparse point (a symbolic link, a junction) at the path is not
// followed: the file is refused with ELOOP, like a link planted in a shared folder. A
// temporary that is to hold a secret (a mode without group and other bits, 0600 on Linux)
// is created with the protected Administrators-and-SYSTEM access list from its first
// moment.
#include "platform/file_replace.h"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

constexpr unsigned kNewFileMode = 0600;

// The errno value for what stands at `path` when it is not a regular file or nothing:
// 0 when it is one of those. A device or pipe (whose attributes may look like a file's or
// not be given at all) is told by its type, on a handle that asks for no access.
int NotARegularFile(const std::string& path) {
  const DWORD standing = g_systemCalls.GetFileAttributesW(Wide(path).c_str());
  if (standing != INVALID_FILE_ATTRIBUTES && (standing & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return ELOOP;
  }
  if (standing != INVALID_FILE_ATTRIBUTES && (standing & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EISDIR;
  }
  const OwnedHandle existing = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (existing.IsOpen() && g_systemCalls.GetFileType(existing.Get()) != FILE_TYPE_DISK) {
    return EINVAL;
  }
  return 0;
}

bool FlushAndClose(HANDLE file) {
  const bool flushed = g_systemCalls.FlushFileBuffers(file) != FALSE;
  const DWORD error = GetLastError();
  // A failing close is a failed write too.
  if (!g_systemCalls.CloseHandle(file)) return false;
  if (!flushed) SetLastError(error);
  return flushed;
}

bool RewriteInPlace(OwnedHandle file, std::string_view contents) {
  LARGE_INTEGER start{};
  return (g_systemCalls.SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) &&
          WriteAll(file.Get(), contents.data(), contents.size()) &&
          g_systemCalls.SetEndOfFile(file.Get()) && FlushAndClose(file.Release())) ||
         RecordLastWindowsFailure();
}

}  // namespace

PendingFile::PendingFile(FileHandle fd, std::string target, unsigned mode)
    : fd_(fd), target_(std::move(target)), temporary_(target_ + ".new"), mode_(mode) {}

std::unique_ptr<PendingFile> PendingFile::Create(const char* path, unsigned mode) {
  if (path == nullptr) {
    RecordFileFailure(EINVAL);
    return nullptr;
  }
  if (const int error = NotARegularFile(path); error != 0) {
    RecordFileFailure(error);
    return nullptr;
  }
  const std::string temporary = std::string(path) + ".new";
  // Left by a failed save; a link is removed, not followed.
  g_systemCalls.DeleteFileW(Wide(temporary).c_str());
  OwnedHandle created = OpenPath(temporary, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                                 FILE_FLAG_OPEN_REPARSE_POINT, AccessRuleOf(mode));
  if (!created.IsOpen()) {
    RecordLastWindowsFailure();
    return nullptr;
  }
  return std::unique_ptr<PendingFile>(new PendingFile(created.Release(), path, mode));
}

PendingFile::~PendingFile() {
  if (fd_ != kNoFile) g_systemCalls.CloseHandle(fd_);
  if (!committed_) g_systemCalls.DeleteFileW(Wide(temporary_).c_str());
}

bool PendingFile::Write(std::string_view bytes) {
  return fd_ != kNoFile &&
         (WriteAll(fd_, bytes.data(), bytes.size()) || RecordLastWindowsFailure());
}

bool PendingFile::Commit() {
  if (fd_ == kNoFile) return RecordFileFailure(EBADF);
  HANDLE file = fd_;
  fd_ = kNoFile;
  if (!FlushAndClose(file) ||
      !g_systemCalls.MoveFileExW(Wide(temporary_).c_str(), Wide(target_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return RecordLastWindowsFailure();
  }
  committed_ = true;
  return true;
}

bool ReplaceFileContents(const char* path, std::string_view contents) {
  if (path == nullptr) return RecordFileFailure(EINVAL);
  const std::string target = path;
  if (const int error = NotARegularFile(target); error != 0) return RecordFileFailure(error);

  // Opening for writing without truncation changes nothing and proves the right to write;
  // a device or pipe is refused.
  OwnedHandle existing =
      OpenPath(target, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!existing.IsOpen() && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return RecordLastWindowsFailure();
  }
  if (existing.IsOpen() && g_systemCalls.GetFileType(existing.Get()) != FILE_TYPE_DISK) {
    return RecordFileFailure(EINVAL);
  }
  const bool exists = existing.IsOpen();

  std::unique_ptr<PendingFile> pending = PendingFile::Create(path, kNewFileMode);
  if (!pending) {
    if (!exists || LastFileError() != EACCES) return false;
    return RewriteInPlace(std::move(existing), contents);
  }
  if (!pending->Write(contents)) return false;
  if (!exists) return pending->Commit();
  existing = OwnedHandle();
  // ReplaceFileW gives the new file the replaced file's access list and attributes.
  HANDLE file = pending->fd_;
  pending->fd_ = kNoFile;
  if (!FlushAndClose(file) ||
      !g_systemCalls.ReplaceFileW(Wide(target).c_str(), Wide(pending->temporary_).c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return RecordLastWindowsFailure();
  }
  pending->committed_ = true;
  return true;
}

}  // namespace gw::platform
