// Tests of the lock file on Linux: processes (fork), a holder that dies, the lock file's
// mode and what stood in its place, another user's lock file, and failures of the system.
#include "platform/lock_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/unix/system_calls.h"
#include "support/child_process.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::FakeMachine;
using test_support::ProcessSignal;

constexpr uid_t kNobody = 65534;

// In a child: becomes the unprivileged user, as another user's program would run.
bool BecomeNobody() { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

mode_t Mode(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(LockFile, SerialisesProcessesAndAHolderThatDiesReleasesIt) {
  for (bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "holder dies" : "holder releases");
    FakeMachine machine;
    const std::string path = machine.Path("process.lock");
    ProcessSignal childHolds, parentTried;
    ChildProcess child([&] {
      LockFile lock;
      if (lock.Lock(path.c_str(), 0) != LockWait::Acquired) return 1;
      childHolds.Raise();
      parentTried.Wait();
      if (dies) ::_exit(0);  // no Unlock: the kernel drops the lock with the process
      lock.Unlock();
      return 0;
    });
    ASSERT_TRUE(childHolds.Wait());
    LockFile lock;
    EXPECT_EQ(lock.Lock(path.c_str(), 50), LockWait::TimedOut);
    parentTried.Raise();
    // A generous wait ends as soon as the child lets go or dies.
    EXPECT_EQ(lock.Lock(path.c_str(), 30000), LockWait::Acquired);
    lock.Unlock();
    EXPECT_EQ(child.Wait(), 0);
  }
}

TEST(LockFile, MadeOwnerOnlyWhateverTheUmask) {
  FakeMachine machine;
  const std::string path = machine.Path("mask.lock");
  const mode_t oldMask = ::umask(0);
  LockFile lock;
  const LockWait wait = lock.Lock(path.c_str(), 0);
  ::umask(oldMask);
  ASSERT_EQ(wait, LockWait::Acquired);
  lock.Unlock();
  EXPECT_EQ(Mode(path), 0600u);
}

// Whatever lies at the path that this layer did not make is replaced by a lock file of its
// own, so nobody can hand the lock a file they keep open or hold.
TEST(LockFile, ReplacesWhatItDidNotMake) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"OpenToOthers",
       [](const std::string& path, const std::string&) {
         ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
         ::chmod(path.c_str(), 0666);
       }},
      {"SymbolicLink",
       [](const std::string& path, const std::string& elsewhere) {
         ::close(::open(elsewhere.c_str(), O_CREAT | O_WRONLY, 0600));
         ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
       }},
      {"Fifo", [](const std::string& path, const std::string&) { ::mkfifo(path.c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    const std::string path = machine.Path("odd.lock");
    const std::string elsewhere = machine.Path("elsewhere");
    c.make(path, elsewhere);
    LockFile lock;
    ASSERT_EQ(lock.Lock(path.c_str(), 0), LockWait::Acquired);
    lock.Unlock();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(Mode(path), 0600u);
  }
}

// Where the system protects links in shared folders, opening another user's link is
// refused (EACCES) rather than reported as a link: it is replaced all the same, while a
// refused regular lock file is not.
TEST(LockFile, LinkTheSystemRefusesToOpenIsReplaced) {
  FakeMachine machine;
  const std::string path = machine.Path("protected.lock");
  ASSERT_EQ(::symlink(machine.Path("elsewhere").c_str(), path.c_str()), 0);
  static int s_opens;
  s_opens = 0;
  {
    SystemCallOverride protectedLinks(g_systemCalls.open, [](const char* p, int flags, mode_t mode) {
      if (++s_opens == 1) {
        errno = EACCES;
        return -1;
      }
      return OpenWithMode(p, flags, mode);
    });
    LockFile lock;
    ASSERT_EQ(lock.Lock(path.c_str(), 0), LockWait::Acquired);
    lock.Unlock();
  }
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  EXPECT_FALSE(fs::exists(machine.Path("elsewhere")));
}

// A waiter whose lock file was replaced while it waited locks the new one, so it never
// holds the lock at the same time as those who opened the new file.
TEST(LockFile, WaiterFollowsALockFileReplacedDuringItsWait) {
  FakeMachine machine;
  const std::string path = machine.Path("moved.lock");
  LockFile holder;
  ASSERT_EQ(holder.Lock(path.c_str(), 0), LockWait::Acquired);
  std::promise<LockWait> waited;
  std::thread waiter([&] {
    LockFile lock;
    const LockWait result = lock.Lock(path.c_str(), 30000);
    waited.set_value(result);
    if (result == LockWait::Acquired) lock.Unlock();
  });
  // A new file takes the old one's place and is held. Whether the waiter opened the old
  // file or the new one, it must not get the lock before the newcomer lets go; the pause
  // only makes the old file the usual case (nothing signals a thread blocked in flock).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  LockFile newcomer;
  ASSERT_EQ(newcomer.Lock(path.c_str(), 0), LockWait::Acquired);
  holder.Unlock();  // the old file is free now, but the waiter must not count it
  std::future<LockWait> result = waited.get_future();
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  newcomer.Unlock();
  EXPECT_EQ(result.get(), LockWait::Acquired);
  waiter.join();
}

// Another user in a folder both may write (as /tmp): that user's held lock file does not
// stall this process, and this process's lock file cannot be taken by that user.
TEST(LockFile, AnotherUserCanNeitherStallNorTakeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  FakeMachine machine;
  machine.MakeFolder("shared");
  ASSERT_EQ(::chmod(machine.Root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(machine.Path("shared").c_str(), 01777), 0);
  const std::string path = machine.Path("shared/program.lock");

  {
    ProcessSignal holds, done;
    ChildProcess other([&] {
      if (!BecomeNobody()) return 2;
      // Made first and opened to everyone, as an attacker would.
      const int fd = ::open(path.c_str(), O_CREAT | O_RDWR, 0666);
      if (fd < 0 || ::fchmod(fd, 0666) != 0 || ::flock(fd, LOCK_EX) != 0) return 1;
      holds.Raise();
      done.Wait();
      return 0;
    });
    ASSERT_TRUE(holds.Wait());
    LockFile lock;
    EXPECT_EQ(lock.Lock(path.c_str(), 0), LockWait::Acquired);
    lock.Unlock();
    done.Raise();
    EXPECT_EQ(other.Wait(), 0);
  }

  LockFile lock;
  ASSERT_EQ(lock.Lock(path.c_str(), 0), LockWait::Acquired);
  ChildProcess other([&] {
    if (!BecomeNobody()) return 2;
    // Neither through the layer nor by hand may the other user open it, so it can hold
    // nothing once this process lets go.
    LockFile theirs;
    if (theirs.Lock(path.c_str(), 0) != LockWait::Failed) return 1;
    return ::open(path.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1;
  });
  EXPECT_EQ(other.Wait(), 0);
  lock.Unlock();
}

TEST(LockFile, SystemFailuresFailTheLock) {
  FakeMachine machine;
  const std::string path = machine.Path("faults.lock");
  LockFile lock;
  EXPECT_EQ(lock.Lock(nullptr, 0), LockWait::Failed);
  EXPECT_EQ(lock.Lock("", 0), LockWait::Failed);
  {
    SystemCallOverride refused(g_systemCalls.open, [](const char*, int, mode_t) {
      errno = EACCES;
      return -1;
    });
    EXPECT_EQ(lock.Lock(path.c_str(), 0), LockWait::Failed);
  }
  {
    SystemCallOverride broken(g_systemCalls.flock, [](int, int) {
      errno = ENOLCK;
      return -1;
    });
    EXPECT_EQ(lock.Lock(path.c_str(), 0), LockWait::Failed);
  }
  // Every failure let the threads' mutex go again.
  std::thread([&] {
    EXPECT_EQ(lock.Lock(path.c_str(), 0), LockWait::Acquired);
    lock.Unlock();
  }).join();
}

}  // namespace
}  // namespace gw::platform
