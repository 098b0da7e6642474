// Tests of the progress line: its bytes on the terminal. Where they go (standard error
// when it is a terminal, nothing else) is each system's: live_line_linux_test.cpp and
// live_line_windows_test.cpp.
#include "console/live_line.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::console {

namespace {

TEST(LiveLine, RewritesItselfInPlaceAndEndsOnce) {
  std::string written;
  {
    LiveLine line([&written](std::string_view bytes) { written += bytes; });
    ASSERT_TRUE(line.Enabled());
    line.End();  // nothing shown yet: nothing to end
    line.Show("check 1 of 30");
    line.Show("check 2");
    line.End();
    line.End();
    line.Show("again");
  }  // the destructor ends the last line
  EXPECT_EQ(written, "\rcheck 1 of 30\x1b[K\rcheck 2\x1b[K\n\ragain\x1b[K\n");
}

}  // namespace

}  // namespace gw::console
