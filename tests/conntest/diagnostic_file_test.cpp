// Watching the relay's diagnostic file of a test: growth, the wait for it, the writer's
// lock, and its removal while the writer still holds it.
#include "conntest/diagnostic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "conntest/connection_test_exchange.h"
#include "exchange_fixture.h"
#include "http/core_services.h"
#include "platform/files.h"
#include "scripted_calls.h"
#include "support/scripted_server.h"
#include "support/this_system.h"

namespace gw::conntest {

namespace {

using test_support::ScriptedServer;

class DiagnosticFile : public ExchangeTest {
 protected:
  // Sends a test that asked for a diagnostic file, so that it has a local port.
  void SetUp() override {
    UseRelay(server_.Address());
    test_.SetSizes(1, 2);
    test_.SetWebPath(http::kTestServicePath);
    test_.SetDiagnostic(1);
    ASSERT_TRUE(test_.SendTestRequest());
    relative_ = "tmp/cvgh" + std::to_string(test_.GetLocalPort()) + ".diag";
    path_ = machine_.Path(relative_);
  }
  void TearDown() override { test_.ReadTestResponse(); }

  // Counts the pauses of a wait instead of making them.
  int CountPausesOf(bool (*wait)(ConnectionTest&), bool& result) {
    const RecordedPauses pauses;
    result = wait(test_);
    return static_cast<int>(pauses.Ms().size());
  }

  ScriptedServer server_{{{.answer = {GoodAnswer("AB")}}}};
  ConnectionTest test_;
  std::string relative_;
  std::string path_;
};

TEST_F(DiagnosticFile, GrowsOnlyWhenNotEmptyAndItsSizeChanged) {
  EXPECT_FALSE(DiagFileGrew(test_, path_.c_str()));  // missing
  machine_.WriteFile(relative_, "");
  EXPECT_FALSE(DiagFileGrew(test_, path_.c_str()));  // empty
  machine_.WriteFile(relative_, "0 T:1 a.b -\n");
  EXPECT_TRUE(DiagFileGrew(test_, path_.c_str()));
  EXPECT_EQ(test_.GetLastSeenSize(), 12);
  EXPECT_FALSE(DiagFileGrew(test_, path_.c_str()));  // same size
  machine_.WriteFile(relative_, "0 T:1 a.b -\n0 T:2 a.c -\n");
  EXPECT_TRUE(DiagFileGrew(test_, path_.c_str()));
  // A folder in its place is not a file to read.
  std::filesystem::remove(path_);
  machine_.MakeFolder(relative_);
  EXPECT_FALSE(DiagFileGrew(test_, path_.c_str()));
}

TEST_F(DiagnosticFile, WaitSeesTheFileAndLeavesItChangedForTheRenderer) {
  machine_.WriteFile(relative_, "0 T:1 a.b -\n");
  bool seen = false;
  EXPECT_EQ(CountPausesOf(WaitForDiagFile, seen), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(test_.GetLastSeenSize(), 0);
  EXPECT_TRUE(DiagFileGrew(test_, path_.c_str()));  // unchanged since the wait, still news
}

TEST_F(DiagnosticFile, WaitGivesUpAfterFiftyPausesOnAnEmptyFile) {
  machine_.WriteFile(relative_, "");
  bool seen = true;
  EXPECT_EQ(CountPausesOf(WaitForDiagFile, seen), 50);
  EXPECT_FALSE(seen);
}

TEST_F(DiagnosticFile, WithoutATempFolderNothingIsAwaitedOrDeleted) {
  std::filesystem::remove(machine_.Path("tmp"));
  std::filesystem::remove(machine_.Path("var/tmp"));
  bool seen = true;
  EXPECT_EQ(CountPausesOf(WaitForDiagFile, seen), 0);
  EXPECT_FALSE(seen);
  EXPECT_FALSE(IsDiagFileBusy(test_));
  EXPECT_FALSE(DeleteDiagFile(test_));
}

TEST_F(DiagnosticFile, IsBusyWhileTheWriterHoldsItsLock) {
  EXPECT_FALSE(IsDiagFileBusy(test_));  // no file yet
  {
    std::unique_ptr<platform::FileWriterLock> writer =
        platform::FileWriterLock::Acquire(path_.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(IsDiagFileBusy(test_));
  }
  EXPECT_TRUE(machine_.Exists(relative_));
  EXPECT_FALSE(IsDiagFileBusy(test_));
}

TEST_F(DiagnosticFile, DeleteRemovesTheFileEvenWhileTheWriterHoldsIt) {
  if (test_support::RunsUnderWine()) {
    GTEST_SKIP() << "Wine keeps a file deleted while another handle holds it until that handle "
                    "closes; Windows takes its name away at once";
  }
  std::unique_ptr<platform::FileWriterLock> writer =
      platform::FileWriterLock::Acquire(path_.c_str());
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(DeleteDiagFile(test_));
  EXPECT_FALSE(machine_.Exists(relative_));
  EXPECT_FALSE(DeleteDiagFile(test_));  // nothing left to remove
  writer.reset();
  EXPECT_FALSE(machine_.Exists(relative_));
}

// The name is predictable and the temp folder shared: another user may plant anything.
TEST_F(DiagnosticFile, AFifoOrALinkAtItsNameIsNeitherReadNorWaitedOn) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "FIFOs are Linux's, and a link needs a privilege the tests do not have";
  }
  machine_.WriteFile("secret", "0 T:1 a.b -\n");
  std::unique_ptr<platform::FileWriterLock> writer =
      platform::FileWriterLock::Acquire(machine_.Path("secret").c_str());
  ASSERT_NE(writer, nullptr);
  const std::string planted[] = {"fifo", "link"};
  for (const std::string& kind : planted) {
    std::filesystem::remove(path_);
    if (kind == "fifo") {
      ASSERT_TRUE(MakeFifo(path_));
    } else {
      std::filesystem::create_symlink(machine_.Path("secret"), path_);
    }
    EXPECT_FALSE(DiagFileGrew(test_, path_.c_str())) << kind;
    EXPECT_FALSE(IsDiagFileBusy(test_)) << kind;  // a blocking open would hang here
    bool seen = true;
    EXPECT_EQ(CountPausesOf(WaitForDiagFile, seen), 50) << kind;
    EXPECT_FALSE(seen) << kind;
  }
}

TEST_F(DiagnosticFile, AFileThatCannotBeDeletedIsNoLongerBusyOnceDeleted) {
  std::unique_ptr<platform::FileWriterLock> writer =
      platform::FileWriterLock::Acquire(path_.c_str());
  ASSERT_NE(writer, nullptr);
  {
    // Another user's file in the sticky temp folder: ours to read, not to remove.
    const RefusedDeletes refuse;
    EXPECT_TRUE(IsDiagFileBusy(test_));
    EXPECT_FALSE(DeleteDiagFile(test_));
  }
  EXPECT_TRUE(machine_.Exists(relative_));
  EXPECT_FALSE(IsDiagFileBusy(test_));  // the dialog closed: nobody waits for it any more
}

TEST_F(DiagnosticFile, ATestWithoutTheFlagHasNoFileToDelete) {
  machine_.WriteFile(relative_, "0 T:1 a.b -\n");
  test_.SetDiagnostic(0);
  EXPECT_FALSE(DeleteDiagFile(test_));
  EXPECT_FALSE(IsDiagFileBusy(test_));
  EXPECT_TRUE(machine_.Exists(relative_));
}

}  // namespace

}  // namespace gw::conntest
