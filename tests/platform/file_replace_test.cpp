// Replacing a file's contents on every system: old or new and never a mix, no temporary
// left behind, and what is not a regular file in a folder left alone. What each system
// keeps of who may read the file is tested in file_replace_linux_test.cpp and
// win32/files_test.cpp.
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/files.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;

TEST(ReplaceFileContents, NewAndOldFilesTakeTheContentsWhole) {
  FakeMachine machine;
  machine.WriteFile("broker/settings.xml", "old and longer contents");
  for (const char* name : {"broker/new.xml", "broker/settings.xml"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ReplaceFileContents(machine.Path(name).c_str(), "<a/>"));
    EXPECT_EQ(machine.ReadFile(name), "<a/>");
    EXPECT_FALSE(machine.Exists(std::string(name) + ".new"));
  }
}

TEST(ReplaceFileContents, AFolderOrAMissingFolderIsLeftAlone) {
  FakeMachine machine;
  machine.MakeFolder("folder.xml");
  EXPECT_FALSE(ReplaceFileContents(machine.Path("folder.xml").c_str(), "new"));
  EXPECT_TRUE(machine.Exists("folder.xml"));
  EXPECT_FALSE(ReplaceFileContents(machine.Path("missing/settings.xml").c_str(), "new"));
  EXPECT_FALSE(machine.Exists("missing"));
}

// A pending file appears whole at its commit, and not at all without one.
TEST(PendingFile, AppearsWholeAtItsCommitOrNotAtAll) {
  FakeMachine machine;
  const std::string path = machine.Path("request.csr");
  {
    std::unique_ptr<PendingFile> abandoned = PendingFile::Create(path.c_str(), 0600);
    ASSERT_NE(abandoned, nullptr);
    EXPECT_TRUE(abandoned->Write("half"));
  }
  EXPECT_FALSE(machine.Exists("request.csr"));
  EXPECT_FALSE(machine.Exists("request.csr.new"));
  std::unique_ptr<PendingFile> pending = PendingFile::Create(path.c_str(), 0600);
  ASSERT_NE(pending, nullptr);
  EXPECT_TRUE(pending->Write("first "));
  EXPECT_TRUE(pending->Write("second"));
  EXPECT_FALSE(machine.Exists("request.csr"));
  ASSERT_TRUE(pending->Commit());
  EXPECT_EQ(machine.ReadFile("request.csr"), "first second");
  EXPECT_FALSE(machine.Exists("request.csr.new"));
}

}  // namespace
}  // namespace gw::platform
