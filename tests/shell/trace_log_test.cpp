// Tests of the trace log: its file, its lines, rotation, the lock and the hook library.
#include "shell/trace_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "platform/lock_file.h"
#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"
#include "support/system_call_faults.h"

namespace gw::shell {

namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::ProcessSignal;
using test_support::FakeMachine;
using test_support::FaultyCall;
using test_support::SystemCallFaults;

constexpr int kLimit = 102400;
const char* const kTimestamp = R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} )";

void WriteLine(TraceLog& log, unsigned flags, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log.Write(flags, format, arguments);
  va_end(arguments);
}

// Program names carry the process id, so logs of test runs that happen at the same time
// never meet.
std::string Unique(const std::string& stem) { return stem + std::to_string(getpid()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLogPath(const FakeMachine& machine, const std::string& folder) {
  machine.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]\n"
      "\"LogPath\"=\"" +
      folder + "\"\n");
}

struct PathCase {
  const char* name;
  const char* logPathFolder;  // registry LogPath below the root; null: unset
  const char* program;        // below the root; "@" is replaced by the process id
  const char* expectedLog;    // below the root
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class TraceLogPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(TraceLogPathTest, FileFollowsProgramNameAndLogPath) {
  const PathCase& c = GetParam();
  FakeMachine machine;
  const std::string id = std::to_string(getpid());
  auto withId = [&](std::string text) {
    text.replace(text.find('@'), 1, id);
    return text;
  };
  if (c.logPathFolder != nullptr) {
    machine.MakeFolder(c.logPathFolder);
    WriteLogPath(machine, machine.Path(c.logPathFolder));
  }
  machine.MakeFolder("bin.d");
  machine.MakeFolder("usr/" GATEWRIGHT_INSTALL_DIR);
  machine.MakeFolder("opt/gatewright");
  machine.MakeFolder(GATEWRIGHT_LOG_DIR);

  TraceLog log(machine.Path(withId(c.program)).c_str());
  EXPECT_EQ(log.GetPath(), machine.Path(withId(c.expectedLog)));
  EXPECT_EQ(log.GetMaxSize(), kLimit);

  WriteLine(log, LOG_TIMESTAMP | LOG_NEWLINE, "Probe() value %d of %s", 42, "test");
  const std::string text = machine.ReadFile(withId(c.expectedLog));
  EXPECT_TRUE(std::regex_match(
      text, std::regex(std::string(kTimestamp) + "Probe\\(\\) value 42 of test\n")))
      << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceLogPathTest,
    ::testing::Values(PathCase{"BesideProgram", nullptr, "bin.d/gwpath@.bin", "bin.d/gwpath@.log"},
                      PathCase{"NoExtension", nullptr, "bin.d/gwpath@", "bin.d/gwpath@.log"},
                      PathCase{"RenamedProgram", nullptr, "bin.d/Other@.x.y", "bin.d/Other@.x.log"},
                      PathCase{"LogPathFromRegistry", "logs", "bin.d/gwpath@.bin",
                               "logs/gwpath@.log"},
                      // Installed, the program logs into the machine's log folder, unless
                      // the registry names another.
                      PathCase{"InstalledInLogFolder", nullptr,
                               "usr/" GATEWRIGHT_INSTALL_DIR "/gwpath@",
                               GATEWRIGHT_LOG_DIR "/gwpath@.log"},
                      PathCase{"InstalledWithLogPath", "logs",
                               "usr/" GATEWRIGHT_INSTALL_DIR "/gwpath@", "logs/gwpath@.log"},
                      PathCase{"UnpackedBesideProgram", nullptr, "opt/gatewright/gwpath@",
                               "opt/gatewright/gwpath@.log"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
  const char* name;
  unsigned flags;
  bool timestamped;
  const char* expectedText;  // after the time stamp
};

void PrintTo(const FlagCase& c, std::ostream* out) { *out << c.name; }

class TraceLogFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(TraceLogFlagTest, FlagsChooseTimestampAndLineEnd) {
  const FlagCase& c = GetParam();
  FakeMachine machine;
  TraceLog log(machine.Path(Unique("gwflags")).c_str());
  WriteLine(log, c.flags, "%s", "text");
  WriteLine(log, c.flags, nullptr);  // a null format writes nothing
  const std::string text = machine.ReadFile(Unique("gwflags") + ".log");
  const std::string pattern = std::string(c.timestamped ? kTimestamp : "") + c.expectedText;
  EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceLogFlagTest,
                         ::testing::Values(FlagCase{"Both", LOG_TIMESTAMP | LOG_NEWLINE, true,
                                                    "text\n"},
                                           FlagCase{"NewlineOnly", LOG_NEWLINE, false, "text\n"},
                                           FlagCase{"TimestampOnly", LOG_TIMESTAMP, true, "text"},
                                           FlagCase{"Neither", 0, false, "text"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The local time as the C library spells it in English, taken as an independent witness.
std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S ", std::localtime(&now));
  return text;
}

TEST(TraceLogTest, TimestampShowsLocalTime) {
  FakeMachine machine;
  TraceLog log(machine.Path(Unique("gwtime")).c_str());
  const std::string before = LocalTimeStamp();
  WriteLine(log, LOG_TIMESTAMP | LOG_NEWLINE, "now");
  const std::string after = LocalTimeStamp();
  const std::string text = machine.ReadFile(Unique("gwtime") + ".log");
  // A second may turn between the witnesses: the line shows one of them.
  EXPECT_TRUE(text == before + "now\n" || text == after + "now\n") << text;
}

// A line that cannot be written is dropped, and standard error hears of it once.
TEST(TraceLogTest, MissingFolderDropsLinesAndSaysSoOnce) {
  FakeMachine machine;
  WriteLogPath(machine, machine.Path("absent"));
  TraceLog log(machine.Path(Unique("gwmissing")).c_str());
  testing::internal::CaptureStderr();
  WriteLine(log, LOG_NEWLINE, "lost");
  WriteLine(log, LOG_NEWLINE, "lost too");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "gatewright: cannot write the trace log " + machine.Path("absent/" + Unique("gwmissing")) +
                ".lock: No such file or directory\n");
  EXPECT_FALSE(machine.Exists("absent"));
  EXPECT_FALSE(machine.Exists(Unique("gwmissing") + ".log"));
}

TEST(TraceLogTest, WithoutProgramPathEveryLineIsDropped) {
  FakeMachine machine;
  TraceLog log("");
  EXPECT_STREQ(log.GetPath(), "");
  WriteLine(log, LOG_NEWLINE, "lost");  // must neither crash nor write anywhere
}

// Only a wait that ends holding the lock lets the line through.
TEST(TraceLogTest, WaitThatDoesNotHoldTheLockDropsTheLine) {
  FakeMachine machine;
  const std::string base = Unique("gwwait");
  TraceLog log(machine.Path(base).c_str());
  for (int failure : {EINVAL, ENOLCK}) {
    SCOPED_TRACE(failure);
    static int s_failure;
    s_failure = failure;
    platform::SystemCallOverride failing(platform::g_systemCalls.flock, [](int, int) {
      errno = s_failure;
      return -1;
    });
    WriteLine(log, LOG_NEWLINE, "lost");
  }
  WriteLine(log, LOG_NEWLINE, "kept");
  EXPECT_EQ(machine.ReadFile(base + ".log"), "kept\n");
}

TEST(TraceLogTest, PathTooLongForItsBufferLeavesTheLogWithoutFile) {
  FakeMachine machine;
  // The folder (250 characters) fits; with the program's name the path passes 259
  // characters. Cut, it would name another file in that folder.
  const std::string folder(250 - machine.Root().size(), 'l');
  machine.MakeFolder(folder);
  WriteLogPath(machine, machine.Path(folder));
  TraceLog log(machine.Path(Unique("gwlong")).c_str());
  EXPECT_STREQ(log.GetPath(), "");
  WriteLine(log, LOG_NEWLINE, "lost");
  EXPECT_TRUE(fs::is_empty(machine.Path(folder)));
}

struct RotationCase {
  const char* name;
  int sizeAfterLine;  // the log's size once the line is written
  bool rotated;
};

void PrintTo(const RotationCase& c, std::ostream* out) { *out << c.name; }

class TraceLogRotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(TraceLogRotationTest, RotatesOnlyAboveTheLimit) {
  const RotationCase& c = GetParam();
  FakeMachine machine;
  const std::string base = Unique("gwrotate");
  const std::string line = "edge\n";
  const std::string before(c.sizeAfterLine - line.size(), 'a');
  machine.WriteFile(base + ".log", before);
  fs::permissions(machine.Path(base + ".log"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  TraceLog log(machine.Path(base).c_str());
  WriteLine(log, LOG_NEWLINE, "edge");

  if (c.rotated) {
    EXPECT_EQ(machine.ReadFile(base + ".log"), "");
    EXPECT_EQ(machine.ReadFile(base + ".old"), before + line);
    EXPECT_EQ(fs::status(machine.Path(base + ".old")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  } else {
    EXPECT_EQ(machine.ReadFile(base + ".log"), before + line);
    EXPECT_FALSE(machine.Exists(base + ".old"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceLogRotationTest,
                         ::testing::Values(RotationCase{"ExactlyAtLimitStays", kLimit, false},
                                           RotationCase{"OneByteOverRotates", kLimit + 1, true},
                                           RotationCase{"AlreadyFullRotates", kLimit + 5, true},
                                           RotationCase{"WellBelowStays", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TraceLogTest, SecondRotationReplacesOldCopy) {
  FakeMachine machine;
  const std::string base = Unique("gwtwice");
  TraceLog log(machine.Path(base).c_str());

  machine.WriteFile(base + ".log", std::string(kLimit, 'a'));
  WriteLine(log, LOG_NEWLINE, "first");
  ASSERT_EQ(machine.ReadFile(base + ".old"), std::string(kLimit, 'a') + "first\n");

  WriteLine(log, LOG_NEWLINE, "between");
  machine.WriteFile(base + ".log", std::string(kLimit, 'b'));
  WriteLine(log, LOG_NEWLINE, "second");
  EXPECT_EQ(machine.ReadFile(base + ".old"), std::string(kLimit, 'b') + "second\n");
  EXPECT_EQ(machine.ReadFile(base + ".log"), "");
}

TEST(TraceLogTest, FailedCopyKeepsTheLogInsteadOfEmptyingIt) {
  FakeMachine machine;
  const std::string base = Unique("gwkeep");
  TraceLog log(machine.Path(base).c_str());
  // A folder in the copy's place cannot be deleted or overwritten.
  machine.WriteFile(base + ".old/occupied", "x");
  machine.WriteFile(base + ".log", std::string(kLimit, 'a'));

  WriteLine(log, LOG_NEWLINE, "kept");
  EXPECT_EQ(machine.ReadFile(base + ".log"), std::string(kLimit, 'a') + "kept\n");

  // Once the copy can be made, the next line rotates everything kept so far.
  fs::remove_all(machine.Path(base + ".old"));
  WriteLine(log, LOG_NEWLINE, "next");
  EXPECT_EQ(machine.ReadFile(base + ".old"), std::string(kLimit, 'a') + "kept\nnext\n");
  EXPECT_EQ(machine.ReadFile(base + ".log"), "");
}

// A disk that fills half-way through a write: the line is lost whole, the lines before it
// stay, and the next line is written again once there is room.
TEST(TraceLogTest, FullDiskLosesOnlyTheLineAndNeverHalfOfIt) {
  FakeMachine machine;
  const std::string base = Unique("gwfull");
  TraceLog log(machine.Path(base).c_str());
  WriteLine(log, LOG_NEWLINE, "before");
  {
    SystemCallFaults full(FaultyCall::FileWrite, {.nth = 1, .error = ENOSPC, .halfFirst = true});
    WriteLine(log, LOG_NEWLINE, "a line the disk has no room for");
    EXPECT_EQ(full.Calls(), 2);
  }
  WriteLine(log, LOG_NEWLINE, "after");
  EXPECT_EQ(machine.ReadFile(base + ".log"), "before\nafter\n");
}

// A rotation that fails on a full disk keeps the previous ".old" whole and the log as it
// was; the next rotation that can complete replaces both.
TEST(TraceLogTest, FailedRotationKeepsThePreviousCopy) {
  FakeMachine machine;
  const std::string base = Unique("gwrotfull");
  TraceLog log(machine.Path(base).c_str());
  machine.WriteFile(base + ".old", "previous generation\n");
  machine.WriteFile(base + ".log", std::string(kLimit, 'a'));
  {
    // The line goes through (one write); the copy's first write fills the disk half-way.
    SystemCallFaults full(FaultyCall::FileWrite,
                          {.nth = 2, .error = ENOSPC, .halfFirst = true, .fromThenOn = true});
    WriteLine(log, LOG_NEWLINE, "kept");
  }
  EXPECT_EQ(machine.ReadFile(base + ".old"), "previous generation\n");
  EXPECT_EQ(machine.ReadFile(base + ".log"), std::string(kLimit, 'a') + "kept\n");
  EXPECT_FALSE(machine.Exists(base + ".old.partial"));
  {
    // A copy made but not put in place (a refused rename) changes nothing either.
    SystemCallFaults refused(FaultyCall::Rename, {.nth = 1, .error = EIO});
    WriteLine(log, LOG_NEWLINE, "still kept");
    EXPECT_EQ(refused.Calls(), 1);
  }
  EXPECT_EQ(machine.ReadFile(base + ".old"), "previous generation\n");
  EXPECT_FALSE(machine.Exists(base + ".old.partial"));

  WriteLine(log, LOG_NEWLINE, "next");
  EXPECT_EQ(machine.ReadFile(base + ".old"),
            std::string(kLimit, 'a') + "kept\nstill kept\nnext\n");
  EXPECT_EQ(machine.ReadFile(base + ".log"), "");
}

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

// The process-wide log that every part of the program writes through Printf. It is
// built once per test program, in a machine that lives as long as this suite.
class ProcessTraceLogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = std::make_unique<FakeMachine>();
    machine_->MakeFolder("log");
    WriteLogPath(*machine_, machine_->Path("log"));
    TraceLog::Process();
  }
  static void TearDownTestSuite() { machine_.reset(); }
  void TearDown() override { g_traceEnabled = 1; }

  // What `write` appends to the process-wide log file.
  template <typename Write>
  static std::string Appended(Write write) {
    const std::string path = TraceLog::Process().GetPath();
    const std::string relative = path.substr(machine_->Root().size());
    const std::string before = machine_->ReadFile(relative);
    write();
    return machine_->ReadFile(relative).substr(before.size());
  }

  static std::unique_ptr<FakeMachine> machine_;
};

std::unique_ptr<FakeMachine> ProcessTraceLogTest::machine_;

TEST_F(ProcessTraceLogTest, PrintfAlwaysEndsTheLine) {
  ASSERT_EQ(TraceLog::Process().GetPath(), machine_->Path("log/trace_log_test.log"));
  struct Case {
    unsigned flags;
    bool timestamped;
  };
  for (const Case& c : std::vector<Case>{{LOG_TIMESTAMP | LOG_NEWLINE, true},
                                         {LOG_TIMESTAMP, true},
                                         {LOG_NEWLINE, false},
                                         {0, false}}) {
    SCOPED_TRACE(c.flags);
    const std::string line =
        Appended([&] { TraceLog::Printf(c.flags, "Probe() %s %d", "flags", 7); });
    const std::string pattern =
        std::string(c.timestamped ? kTimestamp : "") + "Probe\\(\\) flags 7\n";
    EXPECT_TRUE(std::regex_match(line, std::regex(pattern))) << line;
  }
}

TEST_F(ProcessTraceLogTest, SwitchedOffNothingIsWritten) {
  g_traceEnabled = 0;
  EXPECT_EQ(Appended([] { TraceLog::Printf(3, "Probe() %s", "off"); }), "");
  EXPECT_EQ(Appended([] { WriteLine(TraceLog::Process(), 3, "Probe() %s", "off"); }), "");
  g_traceEnabled = 1;
  EXPECT_NE(Appended([] { TraceLog::Printf(3, "Probe() %s", "on"); }), "");
}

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
