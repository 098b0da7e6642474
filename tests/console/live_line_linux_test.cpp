// Tests of the progress line on Linux: standard error and the terminal check played
// through the system-call table.
#include "console/live_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/unix/system_calls.h"
#include "support/scoped_environment.h"

namespace gw::console {
namespace {

std::string g_toStream;
ssize_t RecordWrite(int fd, const void* data, size_t length) {
  g_toStream += std::to_string(fd) + ":" + std::string(static_cast<const char*>(data), length);
  return static_cast<ssize_t>(length);
}

// A terminal that cannot move its cursor gets each text as a line of its own.

TEST(LiveLine, GoesToStandardErrorOnlyWhenItIsATerminal) {
  test_support::ScopedEnvironment term("TERM", "xterm");
  for (const bool terminal : {false, true}) {
    static bool isTerminal;
    isTerminal = terminal;
    g_toStream.clear();
    platform::SystemCallOverride tty(platform::g_systemCalls.isatty,
                                     [](int fd) { return fd == 2 && isTerminal ? 1 : 0; });
    platform::SystemCallOverride write(platform::g_systemCalls.write, &RecordWrite);
    {
      LiveLine line;
      EXPECT_EQ(line.Enabled(), terminal);
      line.Show("x");
    }
    EXPECT_EQ(g_toStream, terminal ? "2:\rx\x1b[K2:\n" : "");
  }
}

TEST(LiveLine, UnderADumbTerminalWritesPlainLines) {
  test_support::ScopedEnvironment term("TERM", "dumb");
  g_toStream.clear();
  platform::SystemCallOverride tty(platform::g_systemCalls.isatty,
                                   [](int fd) { return fd == 2 ? 1 : 0; });
  platform::SystemCallOverride write(platform::g_systemCalls.write, &RecordWrite);
  {
    LiveLine line;
    line.Show("check 1 of 30");
    line.Show("check 2 of 30");
  }
  EXPECT_EQ(g_toStream, "2:check 1 of 30\n2:check 2 of 30\n");
}

}  // namespace
}  // namespace gw::console
