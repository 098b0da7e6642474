// Owned file handles and the file failures of the Windows platform layer.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_failure.h"
#include "platform/native_handle.h"
#include "platform/win32/system_calls.h"

namespace gw::platform {

// Closes its handle when it goes; never holds INVALID_HANDLE_VALUE.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle)
      : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  ~OwnedHandle();
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  HANDLE Get() const { return handle_; }
  HANDLE Release();

 private:
  HANDLE handle_ = nullptr;
};

// Who may open a file the layer creates.
enum class FileAccessRule {
  Inherited,  // the folder's inherited rules (a log, a request)
  // A protected DACL giving Administrators and SYSTEM full control and nothing inherited:
  // the Windows form of Linux's owner-only 0600 (a key, stored credentials).
  AdministratorsOnly,
};

// The access rule of a Linux permission mode: none for group and others is
// AdministratorsOnly.
FileAccessRule AccessRuleOf(unsigned mode);

// CreateFileW on a UTF-8 path with sharing for reading, writing and deleting (so that a
// file open here can be renamed or removed, as on Linux). Not open on failure, with
// GetLastError() set.
OwnedHandle OpenPath(std::string_view path, DWORD access, DWORD disposition, DWORD flags = 0,
                     FileAccessRule rule = FileAccessRule::Inherited,
                     DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);

// Opens `path` only when a regular file stands there, never through a reparse point (a
// symbolic link or junction): not open otherwise, with `error` set (ELOOP a reparse point,
// EISDIR a folder, EINVAL a device or pipe, else the open's own error).
OwnedHandle OpenRegularHandle(std::string_view path, DWORD access, DWORD disposition,
                              FileAccessRule rule, int& error);

// Writes all of `bytes`; false on any error (GetLastError() says which).
bool WriteAll(HANDLE file, const void* bytes, std::size_t count);

// RecordFileFailure (file_failure.h) for the calling thread's last Windows error.
bool RecordLastWindowsFailure();

}  // namespace gw::platform
