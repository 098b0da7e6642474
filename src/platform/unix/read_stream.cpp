#include "platform/read_stream.h"

#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

namespace platform {

std::FILE* OpenReadStream(const char* path) {
  if (path == nullptr) return nullptr;
  // O_NONBLOCK only for the open itself: a FIFO must not hold the reader.
  FileDescriptor file = OpenFile(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (!file.IsOpen() || g_systemCalls.fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return nullptr;
  }
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;
  std::FILE* stream = ::fdopen(file.Get(), "rb");
  if (stream != nullptr) file.Release();
  return stream;
}

}  // namespace platform
