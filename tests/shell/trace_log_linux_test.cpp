// The trace log's cases that are Linux's by nature: links and FIFOs planted in its folder
// by another user, the hook library (a stand-in built as a Linux shared library), and
// other processes holding, waiting for and racing for the log's lock (fork).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/lock_file.h"
#include "shell/trace_log.h"
#include "support/child_process.h"
#include "support/fake_machine.h"
#include "trace_log_fixture.h"

namespace gw::shell {

namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::FakeMachine;
using test_support::ProcessSignal;

// What another user may plant in a log folder they can write, in place of one of the
// log's files.
enum class Planted { LinkToSecret, Fifo };

struct PlantCase {
  const char* name;
  const char* place;  // the planted entry's name after the program's base name
  Planted what;
  bool rotating;      // the line makes the log rotate
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

void Plant(const std::string& path, Planted what, const std::string& secret) {
  if (what == Planted::LinkToSecret) {
    ASSERT_EQ(symlink(secret.c_str(), path.c_str()), 0);
  } else {
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  }
}

// The log's files beside a secret of the user who writes the log: a root-only file.
class PlantedLogFileTest : public ::testing::TestWithParam<PlantCase> {
 protected:
  void SetUp() override {
    machine_.MakeFolder("logs");
    machine_.WriteFile("secret", "root only\n");
    ASSERT_EQ(chmod(machine_.Path("secret").c_str(), 0600), 0);
  }
  void ExpectSecretUntouched() {
    EXPECT_EQ(machine_.ReadFile("secret"), "root only\n");
    EXPECT_EQ(fs::status(machine_.Path("secret")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
  }

  FakeMachine machine_;
  const std::string base_ = Unique("gwplant");
};

// In a folder of our own, whatever stands in a file's place is removed and made anew: the
// line arrives, nothing is written through a link and nothing waits on a FIFO.
TEST_P(PlantedLogFileTest, OwnFolderReplacesItAndKeepsTheLine) {
  const PlantCase& c = GetParam();
  const std::string planted = "logs/" + base_ + c.place;
  Plant(machine_.Path(planted), c.what, machine_.Path("secret"));
  const std::string full(kLimit, 'a');
  if (c.rotating) machine_.WriteFile("logs/" + base_ + ".log", full);

  TraceLog log(machine_.Path("logs/" + base_).c_str());
  testing::internal::CaptureStderr();
  WriteLine(log, LOG_NEWLINE, "line");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ExpectSecretUntouched();
  if (c.rotating) {
    EXPECT_EQ(machine_.ReadFile("logs/" + base_ + ".old"), full + "line\n");
    EXPECT_EQ(machine_.ReadFile("logs/" + base_ + ".log"), "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(machine_.Path("logs/" + base_ + ".old.partial"))));
  } else {
    EXPECT_EQ(machine_.ReadFile("logs/" + base_ + ".log"), "line\n");
  }
  if (std::string(c.place) != ".old.partial") {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(machine_.Path(planted))));
  }
}

// In a folder that belongs to another user, nothing of theirs is removed: the line (or
// the rotation) is dropped, and standard error hears of it once.
// (The lock file and the ".old" copy are not among them: the lock is never written
// through, so whatever stands there is replaced wherever the system allows, and the copy
// is renamed over whatever stands there.)
class PlantedInForeignFolderTest : public PlantedLogFileTest {};

TEST_P(PlantedInForeignFolderTest, DropsTheLineAndSaysSo) {
  const PlantCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  const std::string planted = "logs/" + base_ + c.place;
  Plant(machine_.Path(planted), c.what, machine_.Path("secret"));
  const std::string full(kLimit, 'a');
  if (c.rotating) machine_.WriteFile("logs/" + base_ + ".log", full);
  ASSERT_EQ(chown(machine_.Path("logs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(machine_.Path("logs").c_str(), 0777), 0);

  TraceLog log(machine_.Path("logs/" + base_).c_str());
  testing::internal::CaptureStderr();
  WriteLine(log, LOG_NEWLINE, "line");
  WriteLine(log, LOG_NEWLINE, "next");
  const std::string said = testing::internal::GetCapturedStderr();

  ExpectSecretUntouched();
  EXPECT_EQ(said.rfind("gatewright: cannot write the trace log " + machine_.Path(planted) + ": ", 0),
            0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(machine_.Path(planted))));
  if (c.rotating) {
    // The log is not emptied for a copy that could not be made.
    EXPECT_EQ(machine_.ReadFile("logs/" + base_ + ".log"), full + "line\nnext\n");
    EXPECT_FALSE(machine_.Exists("logs/" + base_ + ".old"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlantedLogFileTest,
    ::testing::Values(PlantCase{"LinkAsLog", ".log", Planted::LinkToSecret, false},
                      PlantCase{"FifoAsLog", ".log", Planted::Fifo, false},
                      PlantCase{"LinkAsLock", ".lock", Planted::LinkToSecret, false},
                      PlantCase{"FifoAsLock", ".lock", Planted::Fifo, false},
                      PlantCase{"LinkAsPartialCopy", ".old.partial", Planted::LinkToSecret, true},
                      PlantCase{"FifoAsPartialCopy", ".old.partial", Planted::Fifo, true},
                      PlantCase{"LinkAsCopy", ".old", Planted::LinkToSecret, true},
                      PlantCase{"FifoAsCopy", ".old", Planted::Fifo, true}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Places, PlantedInForeignFolderTest,
    ::testing::Values(PlantCase{"LinkAsLog", ".log", Planted::LinkToSecret, false},
                      PlantCase{"FifoAsLog", ".log", Planted::Fifo, false},
                      PlantCase{"LinkAsPartialCopy", ".old.partial", Planted::LinkToSecret, true},
                      PlantCase{"FifoAsPartialCopy", ".old.partial", Planted::Fifo, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct HookCase {
  const char* name;
  const char* libraryPlace;  // below the root, null: no hook library
  bool hooked;
};

void PrintTo(const HookCase& c, std::ostream* out) { *out << c.name; }

class TraceLogHookTest : public ::testing::TestWithParam<HookCase> {};

TEST_P(TraceLogHookTest, HookLibraryChoosesFileAndLimit) {
  const HookCase& c = GetParam();
  FakeMachine machine;
  machine.MakeFolder("agent/bin");
  if (c.libraryPlace != nullptr) {
    fs::copy_file(SPINDLE_TEST_HOOK, machine.Path(c.libraryPlace));
  }
  const std::string base = Unique("gwhook");
  TraceLog log(machine.Path("agent/bin/" + base).c_str());
  const std::string composed = machine.Path("agent/bin/" + base + ".log");

  if (!c.hooked) {
    EXPECT_EQ(log.GetPath(), composed);
    EXPECT_EQ(log.GetMaxSize(), kLimit);
    return;
  }
  // The hook received the composed path with the flag 1, and its answers rule.
  EXPECT_EQ(log.GetPath(), composed + ".hooked");
  EXPECT_EQ(log.GetMaxSize(), 64);
  WriteLine(log, LOG_NEWLINE, "short");
  EXPECT_EQ(machine.ReadFile("agent/bin/" + base + ".log.hooked"), "short\n");
  const std::string longLine(70, 'x');
  WriteLine(log, LOG_NEWLINE, "%s", longLine.c_str());
  EXPECT_EQ(machine.ReadFile("agent/bin/" + base + ".log.old"), "short\n" + longLine + "\n");
  EXPECT_EQ(machine.ReadFile("agent/bin/" + base + ".log.hooked"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceLogHookTest,
    ::testing::Values(HookCase{"BesideProgram", "agent/bin/libspindle.so", true},
                      HookCase{"OneFolderUp", "agent/libspindle.so", true},
                      HookCase{"TwoFoldersUpIsNotLooked", "libspindle.so", false},
                      HookCase{"NoLibrary", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A hook library that someone besides root and this user could have changed is never
// run: the log keeps its own file and says why it skipped the library.
TEST(TraceLogTest, HookLibraryOthersCouldChangeIsSkippedAndTraced) {
  struct Case {
    const char* name;
    bool foreign;  // another user's file (needs root); else one writable by others
    const char* why;
  };
  for (const Case& c : {Case{"WritableByOthers", false, "may be written by others than its owner"},
                        Case{"AnotherUsers", true, "belongs to user 65534"}}) {
    SCOPED_TRACE(c.name);
    if (c.foreign && geteuid() != 0) continue;  // needs root to give the file away
    FakeMachine machine;
    machine.MakeFolder("agent/bin");
    const std::string library = machine.Path("agent/bin/libspindle.so");
    fs::copy_file(SPINDLE_TEST_HOOK, library);
    if (c.foreign) {
      ASSERT_EQ(chown(library.c_str(), 65534, 65534), 0);
    } else {
      ASSERT_EQ(chmod(library.c_str(), 0666), 0);
    }
    const std::string base = Unique("gwplanted");
    TraceLog log(machine.Path("agent/bin/" + base).c_str());
    EXPECT_EQ(log.GetPath(), machine.Path("agent/bin/" + base + ".log"));
    const std::vector<std::string> lines = Lines(machine.ReadFile("agent/bin/" + base + ".log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(std::string(kTimestamp) + "TraceLog\\(\\) Skipped the hook library " +
                             library + ": " + library + " " + c.why)))
        << lines[0];
  }
}

struct HoldCase {
  const char* name;
  const char* heldLock;  // the lock file another process holds, below the root
  bool holderDies;       // the holder ends without releasing
  bool lineDuringHold;   // whether the line written while it holds arrives
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

class TraceLogLockTest : public ::testing::TestWithParam<HoldCase> {};

// Another process holds a lock file while this one writes the log of program "gwhold".
TEST_P(TraceLogLockTest, LineWaitsForTheLogsLock) {
  const HoldCase& c = GetParam();
  FakeMachine machine;
  const std::string lockPath = machine.Path(c.heldLock);

  ProcessSignal locked;
  ProcessSignal release;
  ChildProcess holder([&] {
    platform::LockFile lock;
    if (lock.Lock(lockPath.c_str(), 2500) != platform::LockWait::Acquired) return 1;
    locked.Raise();
    if (c.holderDies) _exit(0);
    release.Wait();
    lock.Unlock();
    return 0;
  });
  ASSERT_TRUE(locked.Wait());
  if (c.holderDies) {
    ASSERT_EQ(holder.Wait(), 0);
  }

  TraceLog log(machine.Path("gwhold.bin").c_str());
  WriteLine(log, LOG_NEWLINE, "during");
  release.Raise();
  ASSERT_EQ(holder.Wait(), 0);
  WriteLine(log, LOG_NEWLINE, "after");

  EXPECT_EQ(machine.ReadFile("gwhold.log"), c.lineDuringHold ? "during\nafter\n" : "after\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceLogLockTest,
    ::testing::Values(HoldCase{"HeldLongerThanWaitDropsLine", "gwhold.lock", false, false},
                      HoldCase{"OtherLogsLockIsNotHeld", "gwfree.lock", false, true},
                      HoldCase{"HolderThatDiedLeavesItFree", "gwhold.lock", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A user without the right to write the log cannot take its lock: a line of the log's
// owner never waits for them.
TEST(TraceLogTest, UserWhoMayNotWriteTheLogCannotStallIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  FakeMachine machine;
  ASSERT_EQ(chmod(machine.Root().c_str(), 0755), 0);
  TraceLog log(machine.Path("gwowner").c_str());
  WriteLine(log, LOG_NEWLINE, "first");
  ProcessSignal tried;
  ChildProcess other([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
    TraceLog theirs(machine.Path("gwowner").c_str());
    WriteLine(theirs, LOG_NEWLINE, "intruder");  // may neither lock nor write
    platform::LockFile lock;
    const bool held = lock.Lock(machine.Path("gwowner.lock").c_str(), 0) ==
                      platform::LockWait::Acquired;
    tried.Raise();
    return held ? 1 : 0;
  });
  ASSERT_TRUE(tried.Wait());
  WriteLine(log, LOG_NEWLINE, "second");
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_EQ(machine.ReadFile("gwowner.log"), "first\nsecond\n");
}

// Several processes with several threads each write numbered lines at once.
class TraceLogLoadTest : public ::testing::Test {
 protected:
  static constexpr int kProcesses = 3;  // the test's own and two children
  static constexpr int kThreads = 4;

  static std::string Payload(int thread, int number) {
    return std::string(40 + number % 17, static_cast<char>('a' + thread));
  }

  // Writes `lines` lines from every thread of every process; true when all children
  // finished their share.
  bool WriteFromAll(const std::string& program, int lines) {
    auto writeShare = [&](int process) {
      TraceLog log(program.c_str());
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, process, t, lines] {
          for (int n = 0; n < lines; ++n) {
            WriteLine(log, LOG_TIMESTAMP | LOG_NEWLINE, "writer %d %d %d %s", process, t, n,
                      Payload(t, n).c_str());
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
    };
    // Children first: no thread of this process runs while it forks.
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int p = 1; p < kProcesses; ++p) {
      children.push_back(std::make_unique<ChildProcess>([&, p] {
        writeShare(p);
        return 0;
      }));
    }
    writeShare(0);
    bool allDone = true;
    for (auto& child : children) allDone = child->Wait() == 0 && allDone;
    return allDone;
  }

  // Each line whole; per writer, the numbers in order of appearance.
  static std::map<std::pair<int, int>, std::vector<int>> ParseWhole(const std::string& text) {
    static const std::regex kLine(std::string(kTimestamp) + R"(writer (\d) (\d) (\d+) ([a-z]+))");
    std::map<std::pair<int, int>, std::vector<int>> numbers;
    for (const std::string& line : Lines(text)) {
      std::smatch m;
      if (!std::regex_match(line, m, kLine)) {
        ADD_FAILURE() << "broken line: " << line;
        continue;
      }
      const int p = std::stoi(m[1]), t = std::stoi(m[2]), n = std::stoi(m[3]);
      EXPECT_EQ(m[4].str(), Payload(t, n)) << line;
      numbers[{p, t}].push_back(n);
    }
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return numbers;
  }
};

TEST_F(TraceLogLoadTest, EveryLineWholeAndNoneLost) {
  FakeMachine machine;
  const std::string base = Unique("gwload");
  constexpr int kLines = 80;  // about 85 KB in all: below the limit
  ASSERT_TRUE(WriteFromAll(machine.Path(base), kLines));

  ASSERT_FALSE(machine.Exists(base + ".old"));
  const auto numbers = ParseWhole(machine.ReadFile(base + ".log"));
  ASSERT_EQ(numbers.size(), static_cast<size_t>(kProcesses * kThreads));
  std::vector<int> all(kLines);
  for (int n = 0; n < kLines; ++n) all[n] = n;
  for (const auto& [writer, seen] : numbers) EXPECT_EQ(seen, all);
}

TEST_F(TraceLogLoadTest, RotationUnderLoadKeepsWholeLines) {
  FakeMachine machine;
  const std::string base = Unique("gwspin");
  constexpr int kLines = 400;  // about 430 KB in all: several rotations
  ASSERT_TRUE(WriteFromAll(machine.Path(base), kLines));

  const std::string old = machine.ReadFile(base + ".old");
  const std::string current = machine.ReadFile(base + ".log");
  EXPECT_GT(old.size(), static_cast<size_t>(kLimit));
  EXPECT_LE(current.size(), static_cast<size_t>(kLimit));
  // The copy holds the generation before the current file: together the latest lines of
  // all, so each writer seen there shows an unbroken run of numbers up to its last line
  // (a writer that finished early may have left only older generations).
  const auto numbers = ParseWhole(old + current);
  ASSERT_FALSE(numbers.empty());
  for (const auto& [writer, seen] : numbers) {
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), kLines - 1);
    for (size_t i = 1; i < seen.size(); ++i) ASSERT_EQ(seen[i], seen[i - 1] + 1);
  }
}

}  // namespace

}  // namespace gw::shell
