// Tests of the lock file on every system: threads of one process, and a wait that ends
// at its time.
#include "platform/lock_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;

TEST(LockFile, SerialisesThreadsOfOneProcess) {
  FakeMachine machine;
  const std::string path = machine.Path("threads.lock");
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  LockFile shared;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int counter = 0;  // guarded by the lock alone
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Half share one object; the others each have their own, so the file lock itself
    // must keep them apart.
    threads.emplace_back([&, t] {
      LockFile own;
      LockFile& lock = t % 2 == 0 ? shared : own;
      for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(lock.Lock(path.c_str(), 30000), LockWait::Acquired);
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++counter;
        inside.fetch_sub(1);
        lock.Unlock();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(LockFile, TimesOutWhileAnotherHolds) {
  FakeMachine machine;
  const std::string path = machine.Path("timeout.lock");
  LockFile first, second;
  ASSERT_EQ(first.Lock(path.c_str(), 0), LockWait::Acquired);
  std::thread([&] {
    EXPECT_EQ(first.Lock(path.c_str(), 20), LockWait::TimedOut);   // same object
    EXPECT_EQ(second.Lock(path.c_str(), 20), LockWait::TimedOut);  // the file's lock
  }).join();
  first.Unlock();
  ASSERT_EQ(second.Lock(path.c_str(), 0), LockWait::Acquired);
  second.Unlock();
}

}  // namespace
}  // namespace gw::platform
