// Tests of the trace log: its file, its lines, rotation and failures of its writes.
#include "shell/trace_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/fake_machine.h"
#include "support/system_call_faults.h"
#include "support/this_system.h"
#include "trace_log_fixture.h"

namespace gw::shell {

namespace {

namespace fs = std::filesystem;
using test_support::FakeMachine;
using test_support::FaultyCall;
using test_support::SystemCallFaults;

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
    SystemCallFaults failing(FaultyCall::FileLock,
                             {.nth = 1, .error = failure, .fromThenOn = true});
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

  TraceLog log(machine.Path(base).c_str());
  WriteLine(log, LOG_NEWLINE, "edge");

  if (c.rotated) {
    EXPECT_EQ(machine.ReadFile(base + ".log"), "");
    EXPECT_EQ(machine.ReadFile(base + ".old"), before + line);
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

TEST(TraceLogTest, RotatedCopyKeepsTheLogsPermissionBits) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "permission bits are Linux's; Windows copies the log's access list, "
                    "of which Wine keeps only what a file mode says";
  }
  FakeMachine machine;
  const std::string base = Unique("gwbits");
  machine.WriteFile(base + ".log", std::string(kLimit, 'a'));
  fs::permissions(machine.Path(base + ".log"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  TraceLog log(machine.Path(base).c_str());
  WriteLine(log, LOG_NEWLINE, "edge");
  ASSERT_EQ(machine.ReadFile(base + ".old"), std::string(kLimit, 'a') + "edge\n");
  EXPECT_EQ(fs::status(machine.Path(base + ".old")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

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

}  // namespace

}  // namespace gw::shell
