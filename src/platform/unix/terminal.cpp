// The standard streams on Linux: file descriptors 1 and 2.
#include "platform/terminal.h"

#include <cerrno>

#include "platform/unix/system_calls.h"

namespace platform {
namespace {

int Descriptor(StandardStream stream) {
  return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return g_systemCalls.isatty(Descriptor(stream)) == 1; }

bool WriteToStream(StandardStream stream, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = g_systemCalls.write(Descriptor(stream), text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace platform
