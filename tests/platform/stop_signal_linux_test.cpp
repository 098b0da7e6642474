// Tests of the stop signals: while caught, SIGTERM and Ctrl-C only set the flag and cut a
// blocking read short; threads started while they are held back never take them.
#include "platform/stop_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace gw::platform {

namespace {

TEST(StopSignalCatcher, SignalsSetTheFlagInsteadOfEndingTheProcess) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    platform::StopSignalCatcher catcher;
    EXPECT_FALSE(catcher.Caught());
    ASSERT_EQ(::raise(signal), 0);  // the test process would end without the catcher
    EXPECT_TRUE(catcher.Caught());
  }
}

// The waiting thread's read returns at the signal instead of being restarted.
TEST(StopSignalCatcher, CutsABlockingReadShort) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  platform::StopSignalCatcher catcher;
  std::atomic<bool> readEnded{false};
  std::thread sender;
  {
    // The helper thread never takes the signal itself.
    const platform::StopSignalsHeldBack heldBack;
    sender = std::thread([&readEnded] {
      // Sent to the whole process, so only the reading thread can take it; sent again
      // until the read has ended, as one may come before the read has begun.
      while (!readEnded.load()) {
        ::kill(::getpid(), SIGTERM);
        ::usleep(10 * 1000);
      }
    });
  }
  char byte = 0;
  const ssize_t got = ::read(fds[0], &byte, 1);  // no writer ever writes
  const int error = errno;
  readEnded = true;
  sender.join();
  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_TRUE(catcher.Caught());
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace

}  // namespace gw::platform
