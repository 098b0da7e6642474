// Owned file descriptors and whole-file reads for the Linux platform layer.
#include "platform/unix/file_descriptor.h"

#include <cerrno>

#include "platform/unix/system_calls.h"

namespace gw::platform {

// A negative descriptor means none is owned, so a default or released object closes nothing.
FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) g_systemCalls.close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // The check keeps a self-move from closing the descriptor and then taking it back closed.
  if (this != &other) {
    if (fd_ >= 0) g_systemCalls.close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

FileDescriptor OpenFile(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    // O_CLOEXEC is always added, so programs this process later starts do not inherit the
    // descriptor.
    fd = g_systemCalls.open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

FileDescriptor OpenRegularDescriptor(const char* path, int flags, unsigned mode) {
  // O_NONBLOCK stays set on the returned descriptor, not only during the open.
  FileDescriptor fd = OpenFile(path, flags | O_NONBLOCK, mode);
  if (!fd.IsOpen()) return fd;
  struct stat info {};
  int error = 0;
  if (g_systemCalls.fstat(fd.Get(), &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  }
  if (error == 0) return fd;
  // errno is set after the reset, since closing the descriptor may overwrite it.
  fd = FileDescriptor();  // its close must not change the error reported
  errno = error;
  return fd;
}

// write may take fewer bytes than asked: 10000 bytes written 4096 at first leave 5904 for the next
// turn, from `next` moved on by 4096.
bool WriteAll(int fd, const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = g_systemCalls.write(fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = EIO;  // no progress and no error: never loop on it
    if (written <= 0) return false;
    next += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace gw::platform
