// Tests of the named mutex across threads and processes, abandonment and failed waits.
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/unix/system_calls.h"

namespace platform {
namespace {

// A mutex name of this test alone, removed again at the end.
class TestMutexName {
 public:
  // The process id keeps names of concurrent test processes apart, and removing the name first
  // means no mutex left under it from an earlier run is opened.
  explicit TestMutexName(const char* purpose)
      : name_(std::string("gatewright_test_") + purpose + "_" + std::to_string(::getpid())) {
    NamedMutex::Remove(name_.c_str());
  }
  ~TestMutexName() { NamedMutex::Remove(name_.c_str()); }
  const char* c_str() const { return name_.c_str(); }

 private:
  std::string name_;
};

// One byte through a pipe: the way the processes of a test wait for each other.
class Signal {
 public:
  // Created before a fork, the pipe is shared by parent and child: one side calls Raise to write a
  // byte, the other blocks in Wait until that byte arrives; Wait is false if the read fails.
  Signal() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Signal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Raise() { EXPECT_EQ(::write(fds_[1], "x", 1), 1); }
  bool Wait() {
    char byte;
    return ::read(fds_[0], &byte, 1) == 1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Runs `body` in a child process and gives its exit status back on Join.
class ChildProcess {
 public:
  template <typename Body>
  explicit ChildProcess(Body body) : pid_(::fork()) {
    if (pid_ == 0) ::_exit(body());
  }
  int Join() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    // -1 stands for a failed wait or a child that did not exit normally, e.g. one killed by a
    // signal; the bodies use 1 for a failure of their own.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_;
};

// Null, empty and 300-character names all give null instead of a mutex, and removing an empty name
// reports false.
TEST(NamedMutex, OpenRejectsNamesItCannotMap) {
  EXPECT_EQ(NamedMutex::Open(nullptr), nullptr);
  EXPECT_EQ(NamedMutex::Open(""), nullptr);
  EXPECT_EQ(NamedMutex::Open(std::string(300, 'a').c_str()), nullptr);
  EXPECT_FALSE(NamedMutex::Remove(""));
}

// Three names differing only in '/', its escaped form "%2F" and '_' must open three different
// mutexes: while the first is held, another thread gets each of the other two at once.
TEST(NamedMutex, NamesThatDifferOnlyInOddCharactersAreDistinct) {
  TestMutexName slash("a/b"), escaped("a%2Fb"), underscore("a_b");
  auto first = NamedMutex::Open(slash.c_str());
  auto second = NamedMutex::Open(escaped.c_str());
  auto third = NamedMutex::Open(underscore.c_str());
  ASSERT_TRUE(first && second && third);
  ASSERT_EQ(first->Lock(0), MutexWait::Acquired);
  // Another thread, so that recursion of the owner does not hide a shared mutex.
  std::thread other([&] {
    EXPECT_EQ(second->Lock(0), MutexWait::Acquired);
    second->Unlock();
    EXPECT_EQ(third->Lock(0), MutexWait::Acquired);
    third->Unlock();
  });
  other.join();
  first->Unlock();
}

// Four threads of 300 rounds each increment a plain int; any overlap shows in inside, any lost
// update in a total below 1200.
TEST(NamedMutex, SerialisesThreadsOfOneProcess) {
  TestMutexName name("threads");
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int counter = 0;  // guarded by the named mutex alone
  std::promise<void> start;
  // One shared future lets every thread wait on the same promise, so all start, and open the
  // mutex, together once set_value runs.
  std::shared_future<void> go = start.get_future().share();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      go.wait();
      // Each thread opens its own handle at the same moment: creation races too.
      auto mutex = NamedMutex::Open(name.c_str());
      ASSERT_NE(mutex, nullptr);
      for (int i = 0; i < kRounds; ++i) {
        // Ten seconds bounds the wait, so a broken lock fails the test instead of hanging it.
        ASSERT_EQ(mutex->Lock(10000), MutexWait::Acquired);
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++counter;
        inside.fetch_sub(1);
        mutex->Unlock();
      }
    });
  }
  start.set_value();
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter, kThreads * kRounds);
}

// Two locks by the owner need two unlocks before another thread can take it.
TEST(NamedMutex, OwnerMayLockAgain) {
  TestMutexName name("recursive");
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(mutex->Lock(0), MutexWait::Acquired);
  ASSERT_EQ(mutex->Lock(0), MutexWait::Acquired);
  mutex->Unlock();
  // Still held once: another thread cannot have it yet.
  std::thread([&] { EXPECT_EQ(mutex->Lock(0), MutexWait::TimedOut); }).join();
  mutex->Unlock();
  std::thread([&] {
    EXPECT_EQ(mutex->Lock(0), MutexWait::Acquired);
    mutex->Unlock();
  }).join();
}

TEST(NamedMutex, TimesOutWhileAnotherThreadHoldsIt) {
  TestMutexName name("timeout_thread");
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  std::promise<void> held, release;
  std::thread holder([&] {
    ASSERT_EQ(mutex->Lock(0), MutexWait::Acquired);
    held.set_value();
    release.get_future().wait();
    mutex->Unlock();
  });
  // The holder sets held only after it has the lock, so both the immediate try and the 50 ms wait
  // must time out.
  held.get_future().wait();
  EXPECT_EQ(mutex->Lock(0), MutexWait::TimedOut);
  EXPECT_EQ(mutex->Lock(50), MutexWait::TimedOut);
  release.set_value();
  holder.join();
  EXPECT_EQ(mutex->Lock(0), MutexWait::Acquired);
  mutex->Unlock();
}

TEST(NamedMutex, SerialisesProcesses) {
  TestMutexName name("processes");
  Signal childHolds, parentTried;
  ChildProcess child([&] {
    auto mutex = NamedMutex::Open(name.c_str());
    if (!mutex || mutex->Lock(0) != MutexWait::Acquired) return 1;
    childHolds.Raise();
    parentTried.Wait();
    mutex->Unlock();
    return 0;
  });
  // The parent opens its handle only after the child holds the lock, then tells the child through
  // parentTried that its timed attempt is done.
  ASSERT_TRUE(childHolds.Wait());
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(mutex->Lock(50), MutexWait::TimedOut);
  parentTried.Raise();
  // The child lets go once told; a generous wait then gets the mutex.
  EXPECT_EQ(mutex->Lock(30000), MutexWait::Acquired);
  mutex->Unlock();
  EXPECT_EQ(child.Join(), 0);
}

// A child that exits while holding the lock leaves it abandoned: the next Lock returns Abandoned
// and the caller then owns it, which is why Unlock follows.
TEST(NamedMutex, ProcessThatDiesHoldingItAbandonsItToTheNextWaiter) {
  TestMutexName name("abandoned_process");
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  ChildProcess child([&] {
    auto own = NamedMutex::Open(name.c_str());
    if (!own || own->Lock(0) != MutexWait::Acquired) return 1;
    return 0;  // exits still holding it
  });
  ASSERT_EQ(child.Join(), 0);
  EXPECT_EQ(mutex->Lock(1000), MutexWait::Abandoned);
  mutex->Unlock();
  // Marked consistent: the mutex goes on working.
  EXPECT_EQ(mutex->Lock(0), MutexWait::Acquired);
  mutex->Unlock();
}

TEST(NamedMutex, WaiterGetsItWhenTheHolderDiesDuringTheWait) {
  TestMutexName name("abandoned_waiting");
  Signal childHolds, parentWaits;
  ChildProcess child([&] {
    auto own = NamedMutex::Open(name.c_str());
    if (!own || own->Lock(0) != MutexWait::Acquired) return 1;
    childHolds.Raise();
    parentWaits.Wait();
    return 0;
  });
  ASSERT_TRUE(childHolds.Wait());
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  parentWaits.Raise();
  // The parent is waiting, or about to, when the child exits holding the lock; the wait ends with
  // Abandoned instead of timing out.
  EXPECT_EQ(mutex->Lock(30000), MutexWait::Abandoned);
  mutex->Unlock();
  EXPECT_EQ(child.Join(), 0);
}

TEST(NamedMutex, ThreadThatEndsHoldingItAbandonsIt) {
  TestMutexName name("abandoned_thread");
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  // The thread locks and ends without unlocking, which abandons the mutex just as a dead process
  // does.
  std::thread([&] { EXPECT_EQ(mutex->Lock(0), MutexWait::Acquired); }).join();
  EXPECT_EQ(mutex->Lock(1000), MutexWait::Abandoned);
  mutex->Unlock();
}

TEST(NamedMutex, RemovedNameGivesANewMutex) {
  TestMutexName name("removed");
  auto old = NamedMutex::Open(name.c_str());
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(old->Lock(0), MutexWait::Acquired);
  // Remove is true only while the name exists; Open afterwards makes a new mutex that is free
  // although the old one is still held, tried from a second thread so the owner's recursion cannot
  // hide a shared mutex.
  EXPECT_TRUE(NamedMutex::Remove(name.c_str()));
  EXPECT_FALSE(NamedMutex::Remove(name.c_str()));
  auto fresh = NamedMutex::Open(name.c_str());
  ASSERT_NE(fresh, nullptr);
  std::thread([&] {
    EXPECT_EQ(fresh->Lock(0), MutexWait::Acquired);
    fresh->Unlock();
  }).join();
  old->Unlock();
}

// The wait ends at now + timeout on the monotonic clock, so a calendar step cannot
// stretch or cut it.
TEST(NamedMutex, WaitDeadlineIsOnTheMonotonicClock) {
  TestMutexName name("deadline");
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  // Static so the captureless fakes below can record what they were called with.
  static clockid_t nowClock, waitClock;
  static struct timespec deadline;
  // The fake clock reads 100.9 s, so every deadline is easy to compute.
  SystemCallOverride now(g_systemCalls.clock_gettime, [](clockid_t clock, struct timespec* time) {
    nowClock = clock;
    time->tv_sec = 100;
    time->tv_nsec = 900000000;
    return 0;
  });
  SystemCallOverride wait(g_systemCalls.pthread_mutex_clocklock,
                          [](pthread_mutex_t*, clockid_t clock, const struct timespec* until) {
                            waitClock = clock;
                            deadline = *until;
                            return ETIMEDOUT;
                          });
  struct Case {
    unsigned timeoutMs;
    time_t seconds;
    long nanoseconds;
  };
  // Deadline = 100.9 s + timeout with nanoseconds carried: 99 ms gives 100.999 s, 100 ms gives
  // exactly 101 s, 2500 ms gives 103.4 s; a zero timeout still waits until now.
  for (const Case& c : std::vector<Case>{{0, 100, 900000000},
                                         {99, 100, 999000000},
                                         {100, 101, 0},
                                         {2500, 103, 400000000}}) {
    SCOPED_TRACE(c.timeoutMs);
    // Reset to the realtime clock each round, so a round that skips a call or uses the wrong clock
    // fails.
    nowClock = waitClock = CLOCK_REALTIME;
    EXPECT_EQ(mutex->Lock(c.timeoutMs), MutexWait::TimedOut);
    EXPECT_EQ(nowClock, CLOCK_MONOTONIC);
    EXPECT_EQ(waitClock, CLOCK_MONOTONIC);
    EXPECT_EQ(deadline.tv_sec, c.seconds);
    EXPECT_EQ(deadline.tv_nsec, c.nanoseconds);
  }
}

// A failing shm_open or mmap makes Open return null; a lock call returning EINVAL makes Lock
// report Failed, not TimedOut. Each fake lives in its own block, so the later Open uses the real
// calls.
TEST(NamedMutex, SystemFailuresSurfaceAsNullOrFailed) {
  TestMutexName name("faults");
  {
    SystemCallOverride noMemory(g_systemCalls.shm_open, [](const char*, int, mode_t) {
      errno = EACCES;
      return -1;
    });
    EXPECT_EQ(NamedMutex::Open(name.c_str()), nullptr);
  }
  {
    SystemCallOverride noMapping(
        g_systemCalls.mmap, [](void*, size_t, int, int, int, off_t) -> void* {
          errno = ENOMEM;
          return MAP_FAILED;
        });
    EXPECT_EQ(NamedMutex::Open(name.c_str()), nullptr);
  }
  auto mutex = NamedMutex::Open(name.c_str());
  ASSERT_NE(mutex, nullptr);
  SystemCallOverride brokenLock(
      g_systemCalls.pthread_mutex_clocklock,
      [](pthread_mutex_t*, clockid_t, const struct timespec*) { return EINVAL; });
  EXPECT_EQ(mutex->Lock(0), MutexWait::Failed);
}

}  // namespace
}  // namespace platform
