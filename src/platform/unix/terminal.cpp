// The standard streams on Linux: file descriptors 1 and 2.
#include "platform/terminal.h"

#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// Error, and any value outside the three cases, falls through to descriptor 2.
int Descriptor(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input:
      return STDIN_FILENO;
    case StandardStream::Output:
      return STDOUT_FILENO;
    case StandardStream::Error:
      break;
  }
  return STDERR_FILENO;
}

}  // namespace

// isatty answers 1 for a terminal and 0 otherwise, so only 1 counts.
bool IsTerminal(StandardStream stream) { return g_systemCalls.isatty(Descriptor(stream)) == 1; }

bool WriteToStream(StandardStream stream, std::string_view text) {
  // Passes the text's size, so embedded zero bytes are written too.
  return WriteAll(Descriptor(stream), text.data(), text.size());
}

void ReleaseOwnConsole() {}

}  // namespace gw::platform
