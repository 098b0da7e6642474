// Owned file descriptors and whole-file reads for the Linux platform layer.
#pragma once

#include <cstddef>

#include "platform/file_failure.h"

namespace gw::platform {

// Closes its descriptor when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

// Opens `path` as open(2) does, retrying when a signal interrupts it.
FileDescriptor OpenFile(const char* path, int flags, unsigned mode = 0);

// Opens `path` as OpenFile does, but without blocking (a FIFO never hangs the open), and
// keeps it only when it is a regular file; otherwise a closed descriptor with errno EISDIR
// for a folder, EINVAL for anything else. With O_NOFOLLOW in `flags` a symbolic link at
// the path is refused (ELOOP), so a link planted in a shared folder cannot point it
// elsewhere.
FileDescriptor OpenRegularDescriptor(const char* path, int flags, unsigned mode = 0);

// Writes all of `bytes`; false on any error.
bool WriteAll(int fd, const void* bytes, std::size_t count);

}  // namespace gw::platform
