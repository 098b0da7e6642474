// Tests of the platform's file and folder operations on every system. What each system
// does its own way (modes or access lists, links, FIFOs, letter case in patterns, the
// unit of times, failures of its calls) is tested in files_linux_test.cpp and
// win32/files_test.cpp.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;

TEST(ListFolder, EntriesCarryKindAndWriteTime) {
  FakeMachine machine;
  machine.WriteFile("d/file", "x");
  machine.MakeFolder("d/folder");
  const std::int64_t fileTime = 1700000000123456700LL;  // whole 100 ns: Windows' unit
  ASSERT_TRUE(SetLastWriteTime(machine.Path("d/file").c_str(), fileTime));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder((machine.Path("d") + "/").c_str(), "*", entries));
  // Exactly two entries: the listing holds only the file and the folder, with no entry for the
  // folder itself or its parent.
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.isFolder, entry.name == "folder");
    if (entry.name == "file") {
      // The time must come back from the listing unchanged, compared exactly, not rounded.
      EXPECT_EQ(entry.lastWriteTime, fileTime);
    }
  }
}

TEST(ListFolder, FailuresGiveFalseAndNoEntries) {
  FakeMachine machine;
  machine.WriteFile("d/file", "x");
  // The vector starts with a stale entry, so each failing call below shows that a failure clears
  // it rather than leaving old entries behind.
  std::vector<FolderEntry> entries{{"stale", 0, false}};
  EXPECT_FALSE(ListFolder(machine.Path("missing").c_str(), "*", entries));
  EXPECT_TRUE(entries.empty());
  // A regular file given as the folder fails the same way as a missing path.
  EXPECT_FALSE(ListFolder(machine.Path("d/file").c_str(), "*", entries));
  EXPECT_TRUE(entries.empty());

}

TEST(Files, ExistenceAndKind) {
  FakeMachine machine;
  machine.WriteFile("f", "x");
  EXPECT_TRUE(PathExists(machine.Path("f").c_str()));
  // The fake machine provides a "tmp" folder that no test makes; several checks here rely on it.
  EXPECT_TRUE(PathExists(machine.Path("tmp").c_str()));
  EXPECT_FALSE(PathExists(machine.Path("none").c_str()));
  // A null path is answered with false rather than dereferenced.
  EXPECT_FALSE(PathExists(nullptr));
  EXPECT_TRUE(IsFolder(machine.Path("tmp").c_str()));
  EXPECT_FALSE(IsFolder(machine.Path("f").c_str()));
  EXPECT_FALSE(IsFolder(machine.Path("none").c_str()));
}

TEST(Files, MoveReplaces) {
  FakeMachine machine;
  machine.WriteFile("a", "new");
  machine.WriteFile("b", "old");
  ASSERT_TRUE(MoveFileReplacing(machine.Path("a").c_str(), machine.Path("b").c_str()));
  EXPECT_FALSE(machine.Exists("a"));
  EXPECT_EQ(machine.ReadFile("b"), "new");
  // The source is gone after the first move, so a second move of the same name fails.
  EXPECT_FALSE(MoveFileReplacing(machine.Path("a").c_str(), machine.Path("b").c_str()));
}

TEST(Files, DeleteAndUpdate) {
  FakeMachine machine;
  machine.WriteFile("f", "content");
  std::unique_ptr<File> file = File::Open(machine.Path("f").c_str(), FileMode::Update);
  ASSERT_NE(file, nullptr);
  // Truncate empties the file in place, so it still exists afterwards, with no bytes.
  ASSERT_TRUE(file->Truncate());
  EXPECT_TRUE(machine.Exists("f"));
  EXPECT_EQ(machine.ReadFile("f"), "");
  file.reset();  // under Wine a file goes only once nobody holds it open
  // Update never makes a file.
  EXPECT_EQ(File::Open(machine.Path("none").c_str(), FileMode::Update), nullptr);
  // The failed open leaves ENOENT, in errno's terms, for LastFileError to report.
  EXPECT_EQ(LastFileError(), ENOENT);
  EXPECT_FALSE(machine.Exists("none"));
  ASSERT_TRUE(DeleteFileAt(machine.Path("f").c_str()));
  EXPECT_FALSE(machine.Exists("f"));
  EXPECT_FALSE(DeleteFileAt(machine.Path("f").c_str()));
  // DeleteFileAt removes files only: a folder is refused and kept.
  EXPECT_FALSE(DeleteFileAt(machine.Path("tmp").c_str()));
  EXPECT_TRUE(machine.Exists("tmp"));
}

TEST(Files, AppendsGoToTheEndAndCreateOrTruncateEmpties) {
  FakeMachine machine;
  const std::string path = machine.Path("log");
  // Each line opens the file afresh, so the second pass tests that Append starts after what
  // earlier opens wrote.
  for (const char* line : {"one\n", "two\n"}) {
    std::unique_ptr<File> file = File::Open(path.c_str(), FileMode::Append);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write(line));
    // Sizes traced: "one\n" makes 4 bytes, then "two\n" is added behind them for 8.
    EXPECT_EQ(file->Size(), line[0] == 'o' ? 4 : 8);
    EXPECT_TRUE(file->Close());
  }
  EXPECT_EQ(machine.ReadFile("log"), "one\ntwo\n");
  // The returned file is a temporary that closes at the end of this statement, so opening alone
  // must have emptied the file before it is read back.
  ASSERT_NE(File::Open(path.c_str(), FileMode::CreateOrTruncate), nullptr);
  EXPECT_EQ(machine.ReadFile("log"), "");
}

// Reading takes only a regular file, within its limit; every refusal leaves its reason.
TEST(Files, ReadWholeFileKeepsEveryByteAndNamesEachRefusal) {
  FakeMachine machine;
  // The length is given so the embedded NUL is kept; the "\r\n" checks that no line ending is
  // translated.
  const std::string bytes("A\0B\r\nC", 6);
  machine.WriteFile("data.bin", bytes);
  machine.MakeFolder("folder");
  std::string content;
  // A limit equal to the size, 6, is accepted; the case below with 5, one byte short, must be
  // refused.
  EXPECT_TRUE(ReadWholeFile(machine.Path("data.bin").c_str(), 6, content));
  EXPECT_EQ(content, bytes);

  struct Case {
    std::string name;
    std::size_t limit;
    int error;
  };
  const std::vector<Case> cases = {
      {"missing", 100, ENOENT},
      {"folder", 100, EISDIR},
      {"data.bin", 5, EFBIG},
  };
  for (const Case& c : cases) {
    // Reset each round, so every refusal is shown to empty the output.
    content = "stale";
    EXPECT_FALSE(ReadWholeFile(machine.Path(c.name).c_str(), c.limit, content)) << c.name;
    EXPECT_EQ(content, "") << c.name;
    EXPECT_EQ(LastFileError(), c.error) << c.name;
  }
}

TEST(BackUpExistingFileTest, UsesTheSmallestFreeNumber) {
  FakeMachine machine;
  machine.WriteFile("f.csr", "current");
  machine.WriteFile("f.csr.1", "first");
  machine.WriteFile("f.csr.3", "third");
  machine.MakeFolder("folder.key/inside");
  // Each move tells the name it chose, or nothing when nothing moved.
  EXPECT_EQ(BackUpExistingFile(machine.Path("f.csr").c_str()), machine.Path("f.csr.2"));
  // Folders are moved too, with their contents, as the check of "inside" shows.
  EXPECT_EQ(BackUpExistingFile(machine.Path("folder.key").c_str()), machine.Path("folder.key.1"));
  EXPECT_EQ(BackUpExistingFile(machine.Path("missing").c_str()), "");
  EXPECT_EQ(BackUpExistingFile(""), "");
  EXPECT_EQ(BackUpExistingFile(nullptr), "");
  EXPECT_FALSE(machine.Exists("f.csr"));
  EXPECT_EQ(machine.ReadFile("f.csr.1"), "first");
  EXPECT_EQ(machine.ReadFile("f.csr.2"), "current");
  EXPECT_EQ(machine.ReadFile("f.csr.3"), "third");
  EXPECT_TRUE(machine.Exists("folder.key.1/inside"));
  EXPECT_FALSE(machine.Exists("missing.1"));

}

TEST(Files, CreateFolderOneLevel) {
  FakeMachine machine;
  machine.WriteFile("file", "x");
  EXPECT_TRUE(CreateFolder(machine.Path("new").c_str()));
  EXPECT_TRUE(IsFolder(machine.Path("new").c_str()));
  EXPECT_TRUE(CreateFolder(machine.Path("new").c_str()));  // already there
  EXPECT_FALSE(CreateFolder(machine.Path("file").c_str()));
  // Only one level is made: a missing parent fails the call and is not created.
  EXPECT_FALSE(CreateFolder(machine.Path("missing/new").c_str()));
  EXPECT_FALSE(machine.Exists("missing"));
}

TEST(Files, BusyWhileAWriterHoldsItsLock) {
  FakeMachine machine;
  const std::string path = machine.Path("tmp/diag.txt");
  EXPECT_FALSE(IsFileBusy(path.c_str()));  // not there yet
  {
    auto writer = FileWriterLock::Acquire(path.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(machine.Exists("tmp/diag.txt"));
    EXPECT_TRUE(IsFileBusy(path.c_str()));
    EXPECT_TRUE(IsFileBusy(path.c_str()));  // the probe takes nothing away
    // A second Acquire on a held file returns null at once instead of waiting.
    EXPECT_EQ(FileWriterLock::Acquire(path.c_str()), nullptr);
  }
  EXPECT_FALSE(IsFileBusy(path.c_str()));
  // The lock is a temporary here, released again at the end of the statement.
  EXPECT_NE(FileWriterLock::Acquire(path.c_str()), nullptr);
  // Acquire makes the file but not missing folders, so this path yields null.
  EXPECT_EQ(FileWriterLock::Acquire(machine.Path("no/folder/diag.txt").c_str()), nullptr);
  EXPECT_FALSE(IsFileBusy(nullptr));
}

}  // namespace
}  // namespace gw::platform
