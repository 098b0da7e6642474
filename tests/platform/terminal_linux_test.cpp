// Tests of the standard streams: the terminal check and whole, unbuffered writes.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// askedFor is static so the lambda captures nothing and can stand in for the system call. Standard
// error asks descriptor 2 and standard output descriptor 1.
TEST(Terminal, IsTerminalAsksTheStreamsDescriptor) {
  static int askedFor;
  SystemCallOverride tty(g_systemCalls.isatty, [](int fd) {
    askedFor = fd;
    return fd == 2 ? 1 : 0;
  });
  EXPECT_TRUE(IsTerminal(StandardStream::Error));
  EXPECT_EQ(askedFor, 2);
  EXPECT_FALSE(IsTerminal(StandardStream::Output));
  EXPECT_EQ(askedFor, 1);
}

// Takes at most three bytes per call and is interrupted once.
std::string g_written;
// The descriptor of the last call.
int g_writeFd;
// Calls left to fail with EINTR before bytes are taken.
int g_interruptions;
ssize_t ShortWrite(int fd, const void* data, size_t length) {
  g_writeFd = fd;
  if (g_interruptions-- > 0) {
    errno = EINTR;
    return -1;
  }
  const size_t taken = length < 3 ? length : 3;
  g_written.append(static_cast<const char*>(data), taken);
  return static_cast<ssize_t>(taken);
}

// The 13 bytes arrive after one EINTR, in takes of 3, 3, 3, 3 and 1. WriteToStream must retry the
// interruption and continue after each short write.
TEST(Terminal, WriteGoesOnAfterShortWritesAndInterruptions) {
  g_written.clear();
  g_interruptions = 1;
  SystemCallOverride write(g_systemCalls.write, &ShortWrite);
  EXPECT_TRUE(WriteToStream(StandardStream::Output, "exchanges 12\n"));
  EXPECT_EQ(g_written, "exchanges 12\n");
  EXPECT_EQ(g_writeFd, 1);
}

TEST(Terminal, RefusedWriteIsAFailure) {
  SystemCallOverride write(g_systemCalls.write, [](int, const void*, size_t) -> ssize_t {
    errno = EBADF;
    return -1;
  });
  // EBADF is not retried, so the write is false.
  EXPECT_FALSE(WriteToStream(StandardStream::Error, "x"));
  // An empty text counts as written even though every write fails here.
  EXPECT_TRUE(WriteToStream(StandardStream::Error, ""));
}

}  // namespace
}  // namespace gw::platform
