// Tests of the platform's file and folder operations on Linux: its pattern rules, modes,
// links and FIFOs, times in nanoseconds, and failures injected through the system-call
// table.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeMachine;

// readdir gives no fixed order, so the names are sorted before they are compared.
std::vector<std::string> SortedNames(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// stat follows a link, so ModeOf gives the bits of whatever the path leads to, with the type bits
// dropped.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(ListFolder, PatternsPickTheMatchingNames) {
  FakeMachine machine;
  // The names test the edges: a leading dot, an upper-case A, a name with no dot, and, just below,
  // a folder.
  for (const char* name : {"a.0", "b.0", "ab.10", "c.00", ".hidden.0", "A.0", "cert.pem", "x"}) {
    machine.WriteFile(std::string("certs/") + name, "data");
  }
  machine.MakeFolder("certs/sub.0");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // What the cases fix: * also matches a leading dot, unlike shell globbing; case matters, so a*
  // leaves out A.0; folders are listed as well as files; ? matches exactly one character, so x?
  // misses x; *.* needs a dot, so only x is left out; and an empty pattern matches nothing.
  const std::vector<Case> cases = {
      {"*.0", {".hidden.0", "A.0", "a.0", "b.0", "sub.0"}},
      {"?.0", {"A.0", "a.0", "b.0"}},
      {"a*", {"a.0", "ab.10"}},
      {"*", {".hidden.0", "A.0", "a.0", "ab.10", "b.0", "c.00", "cert.pem", "sub.0", "x"}},
      {"*.*", {".hidden.0", "A.0", "a.0", "ab.10", "b.0", "c.00", "cert.pem", "sub.0"}},
      {"*0*", {".hidden.0", "A.0", "a.0", "ab.10", "b.0", "c.00", "sub.0"}},
      {"c.?0", {"c.00"}},
      {"*.pem", {"cert.pem"}},
      {"x", {"x"}},
      {"x?", {}},
      {"**.0?", {"c.00"}},
      {"*1*", {"ab.10"}},
      {"", {}},
      {"nothing*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(machine.Path("certs").c_str(), c.pattern, entries));
    EXPECT_EQ(SortedNames(entries), c.names);
  }
}

TEST(ListFolder, AFailedListingGivesFalseAndNoEntries) {
  FakeMachine machine;
  machine.WriteFile("d/file", "x");
  // Starts with a stale entry to show that a failed listing empties the vector, not only that it
  // adds nothing.
  std::vector<FolderEntry> entries{{"stale", 0, false}};
  SystemCallOverride brokenListing(g_systemCalls.readdir, [](DIR*) -> struct dirent* {
    errno = EIO;
    return nullptr;
  });
  EXPECT_FALSE(ListFolder(machine.Path("d").c_str(), "*", entries));
  EXPECT_TRUE(entries.empty());
}

TEST(Files, CopyGoesWholeFromTheStartWithThePermissions) {
  FakeMachine machine;
  const std::string big(200000, 'b');  // more than one chunk of the copy
  machine.WriteFile("from", big);
  ASSERT_EQ(::chmod(machine.Path("from").c_str(), 0640), 0);
  std::unique_ptr<File> from = File::Open(machine.Path("from").c_str(), FileMode::Update);
  ASSERT_NE(from, nullptr);
  // ReadAll with a limit of 10 on a 200000-byte file fails but leaves the offset moved, so
  // CopyContentsTo must copy from offset 0, not from where the file stands.
  std::string head;
  ASSERT_FALSE(from->ReadAll(10, head));  // read past the start: the copy starts over
  std::unique_ptr<File> to = File::Open(machine.Path("to").c_str(), FileMode::CreateOwnerOnly);
  ASSERT_NE(to, nullptr);
  ASSERT_TRUE(from->CopyContentsTo(*to));
  // The copy's 0640 shows that the mode comes from the source, not from the owner-only creation.
  ASSERT_TRUE(from->CopyPermissionsTo(*to));
  ASSERT_TRUE(to->Close());
  EXPECT_EQ(machine.ReadFile("to"), big);
  EXPECT_EQ(ModeOf(machine.Path("to")), 0640u);
  // Truncate empties the source through the same handle, which was opened for Update.
  ASSERT_TRUE(from->Truncate());
  EXPECT_EQ(machine.ReadFile("from"), "");
}

TEST(Files, FailedWriteDuringCopyIsFalse) {
  FakeMachine machine;
  machine.WriteFile("from", "data");
  std::unique_ptr<File> from = File::Open(machine.Path("from").c_str(), FileMode::Read);
  std::unique_ptr<File> to = File::Open(machine.Path("to").c_str(), FileMode::CreateOwnerOnly);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  // Only writes fail and the read of the source still works, so the failure is the copy's own
  // write and its errno reaches LastFileError.
  SystemCallOverride diskFull(g_systemCalls.write, [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  EXPECT_FALSE(from->CopyContentsTo(*to));
  EXPECT_EQ(LastFileError(), ENOSPC);
}

TEST(Files, FailedRenameIsFalseAndKeepsBothFiles) {
  FakeMachine machine;
  machine.WriteFile("a", "new");
  machine.WriteFile("b", "old");
  SystemCallOverride refused(g_systemCalls.rename, [](const char*, const char*) {
    errno = EACCES;
    return -1;
  });
  // A refused rename leaves both names with their contents; the destination is not removed
  // beforehand.
  EXPECT_FALSE(MoveFileReplacing(machine.Path("a").c_str(), machine.Path("b").c_str()));
  EXPECT_EQ(machine.ReadFile("a"), "new");
  EXPECT_EQ(machine.ReadFile("b"), "old");
}

// What may stand at a path in a folder others can write.
enum class Standing { Nothing, RegularFile, LinkToSecret, Fifo, Folder };

struct RegularOpenCase {
  const char* name;
  Standing standing;
  FileMode mode;
  int error;      // 0: it opens
  bool replaced;  // a new regular file now stands there
};

// Names each case in gtest's output by its name field.
void PrintTo(const RegularOpenCase& c, std::ostream* out) { *out << c.name; }

// Builds what stands at path, which is the machine's place. A failed ASSERT here leaves only this
// helper, and the test goes on.
void MakeStanding(const FakeMachine& machine, const std::string& path, Standing standing) {
  switch (standing) {
    case Standing::Nothing:
      break;
    case Standing::RegularFile:
      // path is machine.Path of place, so this writes that same file.
      machine.WriteFile("place", "kept");
      break;
    case Standing::LinkToSecret:
      // The link is absolute, so it leads to secret wherever the open starts from.
      ASSERT_EQ(::symlink(machine.Path("secret").c_str(), path.c_str()), 0);
      break;
    case Standing::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
      break;
    case Standing::Folder:
      machine.MakeFolder("place");
      break;
  }
}

class OpenRegularFileTest : public ::testing::TestWithParam<RegularOpenCase> {};

// In a folder of this user's own: never through a link, never waiting on a FIFO, and
// what stands in the place of a file to be written is replaced.
TEST_P(OpenRegularFileTest, NeverFollowsOrWaitsAndReplacesOnlyWhatItMayCreate) {
  const RegularOpenCase& c = GetParam();
  FakeMachine machine;
  // secret is the file a followed link would reach; in every case it must still read secret at the
  // end.
  machine.WriteFile("secret", "secret");
  const std::string path = machine.Path("place");
  MakeStanding(machine, path, c.standing);

  std::unique_ptr<File> file = OpenRegularFile(path.c_str(), c.mode);
  if (c.error == 0) {
    ASSERT_NE(file, nullptr);
    if (c.mode != FileMode::Read) {
      EXPECT_TRUE(file->Write("new"));
    }
  } else {
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(LastFileError(), c.error);
  }
  // The handle is released before the checks, so the written text is read back from the path and
  // not through the handle.
  file.reset();
  EXPECT_EQ(machine.ReadFile("secret"), "secret");
  const fs::file_status status = fs::symlink_status(path);
  if (c.replaced) {
    EXPECT_TRUE(fs::is_regular_file(status));
    EXPECT_EQ(machine.ReadFile("place"), "new");
  } else if (c.standing == Standing::LinkToSecret) {
    EXPECT_TRUE(fs::is_symlink(status));
  } else if (c.standing == Standing::Fifo) {
    EXPECT_TRUE(fs::is_fifo(status));
  } else if (c.standing == Standing::RegularFile && c.mode == FileMode::Append) {
    EXPECT_EQ(machine.ReadFile("place"), "keptnew");
  }
}

// Append creates a regular file or keeps an existing one, replaces a link or a FIFO, and refuses a
// folder with EISDIR. CreateOwnerOnly replaces even a regular file. Read and Update replace
// nothing: they refuse a link with ELOOP and a FIFO with EINVAL, and Update refuses a missing file
// with ENOENT.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRegularFileTest,
    ::testing::Values(
        RegularOpenCase{"NothingAppendMakesIt", Standing::Nothing, FileMode::Append, 0, true},
        RegularOpenCase{"FileAppendKeepsIt", Standing::RegularFile, FileMode::Append, 0, false},
        RegularOpenCase{"LinkAppendReplaced", Standing::LinkToSecret, FileMode::Append, 0, true},
        RegularOpenCase{"FifoAppendReplaced", Standing::Fifo, FileMode::Append, 0, true},
        RegularOpenCase{"FolderAppendRefused", Standing::Folder, FileMode::Append, EISDIR,
                        false},
        RegularOpenCase{"FileOwnerOnlyReplaced", Standing::RegularFile,
                        FileMode::CreateOwnerOnly, 0, true},
        RegularOpenCase{"LinkOwnerOnlyReplaced", Standing::LinkToSecret,
                        FileMode::CreateOwnerOnly, 0, true},
        RegularOpenCase{"LinkReadRefused", Standing::LinkToSecret, FileMode::Read, ELOOP, false},
        RegularOpenCase{"FifoReadRefused", Standing::Fifo, FileMode::Read, EINVAL, false},
        RegularOpenCase{"LinkUpdateRefused", Standing::LinkToSecret, FileMode::Update, ELOOP,
                        false},
        RegularOpenCase{"FifoUpdateRefused", Standing::Fifo, FileMode::Update, EINVAL, false},
        RegularOpenCase{"NothingUpdateRefused", Standing::Nothing, FileMode::Update, ENOENT,
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// In another user's folder nothing of theirs is removed: the open fails.
TEST(Files, OpenRegularFileLeavesAnotherUsersFolderAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  FakeMachine machine;
  machine.WriteFile("secret", "secret");
  machine.MakeFolder("theirs");
  const std::string link = machine.Path("theirs/place");
  const std::string fifo = machine.Path("theirs/pipe");
  ASSERT_EQ(::symlink(machine.Path("secret").c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Once the folder belongs to another user, its link and FIFO are not removed, as they would be
  // in the user's own folder.
  ASSERT_EQ(::chown(machine.Path("theirs").c_str(), 65534, 65534), 0);
  EXPECT_EQ(OpenRegularFile(link.c_str(), FileMode::Append), nullptr);
  EXPECT_EQ(LastFileError(), ELOOP);
  EXPECT_EQ(OpenRegularFile(fifo.c_str(), FileMode::Append), nullptr);
  // ENXIO is what a non-blocking write open of a FIFO with no reader gives, so the open fails at
  // once instead of waiting for a reader.
  EXPECT_EQ(LastFileError(), ENXIO);
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_EQ(machine.ReadFile("secret"), "secret");
}

TEST(Files, OwnerOnlyFileIsNewAndPrivateFromTheStart) {
  FakeMachine machine;
  const mode_t oldMask = ::umask(0);  // a permissive mask must not widen the file
  std::unique_ptr<File> file =
      File::Open(machine.Path("secret").c_str(), FileMode::CreateOwnerOnly);
  ::umask(oldMask);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("key"));
  EXPECT_TRUE(file->Close());
  // 0600 under a mask of 0: the owner-only mode is asked for by the open itself and not left to
  // the mask.
  EXPECT_EQ(ModeOf(machine.Path("secret")), 0600u);
  EXPECT_EQ(machine.ReadFile("secret"), "key");
  // Anything already at the path, a file or a link, is refused and left alone.
  EXPECT_EQ(File::Open(machine.Path("secret").c_str(), FileMode::CreateOwnerOnly), nullptr);
  EXPECT_EQ(LastFileError(), EEXIST);
  // A dangling link: following it would create target, which must stay absent.
  ASSERT_EQ(::symlink(machine.Path("target").c_str(), machine.Path("link").c_str()), 0);
  EXPECT_EQ(File::Open(machine.Path("link").c_str(), FileMode::CreateOwnerOnly), nullptr);
  EXPECT_FALSE(machine.Exists("target"));
  EXPECT_EQ(machine.ReadFile("secret"), "key");
}

TEST(Files, CreatedFilesAreNeverWritableByOthers) {
  FakeMachine machine;
  const mode_t oldMask = ::umask(0);
  std::unique_ptr<File> appended = File::Open(machine.Path("log").c_str(), FileMode::Append);
  std::unique_ptr<File> truncated =
      File::Open(machine.Path("new").c_str(), FileMode::CreateOrTruncate);
  ::umask(oldMask);
  ASSERT_NE(appended, nullptr);
  ASSERT_NE(truncated, nullptr);
  // 0644 under a mask of 0 shows these opens ask for 0644 themselves rather than 0666.
  EXPECT_EQ(ModeOf(machine.Path("log")), 0644u);
  EXPECT_EQ(ModeOf(machine.Path("new")), 0644u);
}

// A FIFO is opened without blocking, then refused: no hang.
TEST(Files, ReadWholeFileRefusesAFifoWithoutWaiting) {
  FakeMachine machine;
  ASSERT_EQ(::mkfifo(machine.Path("fifo").c_str(), 0600), 0);
  std::string content = "stale";
  // content starts as stale to show that a refusal clears it.
  EXPECT_FALSE(ReadWholeFile(machine.Path("fifo").c_str(), 100, content));
  EXPECT_EQ(content, "");
  EXPECT_EQ(LastFileError(), EINVAL);
}

TEST(Files, ReadingWithoutLinksOpensOnlyARegularFileAtThatVeryName) {
  FakeMachine machine;
  machine.WriteFile("secret", "root only");
  machine.MakeFolder("folder");
  ASSERT_EQ(::mkfifo(machine.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(machine.Path("secret").c_str(), machine.Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(machine.Path("fifo").c_str(), machine.Path("fifo-link").c_str()), 0);
  struct Case {
    const char* name;
    int readError;     // FileMode::Read: 0 opens
    int noLinksError;  // OpenRegularFile
  };
  // The link rows split the two opens: Read follows a link and reads its target, while
  // OpenRegularFile refuses the link with ELOOP before looking at what it leads to, so fifo-link
  // gives EINVAL only through Read.
  const Case cases[] = {
      {"secret", 0, 0},
      {"link", 0, ELOOP},        // followed by Read only
      {"fifo", EINVAL, EINVAL},  // both open without blocking, then refuse: no hang
      {"fifo-link", EINVAL, ELOOP},
      {"folder", EISDIR, EISDIR},
      {"missing", ENOENT, ENOENT},
  };
  for (const Case& c : cases) {
    const std::string path = machine.Path(c.name);
    for (const bool noLinks : {false, true}) {
      const int error = noLinks ? c.noLinksError : c.readError;
      const std::unique_ptr<File> file = noLinks ? OpenRegularFile(path.c_str(), FileMode::Read)
                                                 : File::Open(path.c_str(), FileMode::Read);
      // A file is opened exactly when no error is expected; the only rows that open are secret
      // and, for Read, link, and both read root only.
      EXPECT_EQ(file != nullptr, error == 0) << c.name;
      std::string content;
      if (file) {
        EXPECT_TRUE(file->ReadAll(100, content));
        EXPECT_EQ(content, "root only");
      } else {
        EXPECT_EQ(LastFileError(), error) << c.name;
      }
    }
  }
}

TEST(Files, FailedWritesAndClosesAreFalseWithTheirError) {
  FakeMachine machine;
  std::unique_ptr<File> file = File::Open(machine.Path("out").c_str(), FileMode::CreateOrTruncate);
  ASSERT_NE(file, nullptr);
  {
    SystemCallOverride diskFull(g_systemCalls.write, [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    });
    EXPECT_FALSE(file->Write("data"));
    EXPECT_EQ(LastFileError(), ENOSPC);
  }
  SystemCallOverride lateFailure(g_systemCalls.close, [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  });
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(LastFileError(), EIO);
}

// A rename that fails moved nothing: no name to restore from.
TEST(BackUpExistingFileTest, AFailedRenameGivesNoName) {
  FakeMachine machine;
  machine.WriteFile("g.crt", "kept");
  SystemCallOverride refused(g_systemCalls.rename, [](const char*, const char*) {
    errno = EACCES;
    return -1;
  });
  // The empty name tells the caller there is no backup to restore from; the original stays in
  // place.
  EXPECT_EQ(BackUpExistingFile(machine.Path("g.crt").c_str()), "");
  EXPECT_EQ(machine.ReadFile("g.crt"), "kept");
}

TEST(Files, WriteTimesInNanoseconds) {
  FakeMachine machine;
  machine.WriteFile("d/f", "x");
  const std::string path = machine.Path("d/f");
  // The times are in nanoseconds: a full nanosecond value, 1, zero and a negative time. Held in a
  // timespec, whose nanoseconds lie between 0 and 999999999, -1500000000 ns is -2 s and 500000000
  // ns.
  for (std::int64_t time : {1700000000123456789LL, 1LL, 0LL, -1500000000LL}) {
    SCOPED_TRACE(time);
    ASSERT_TRUE(SetLastWriteTime(path.c_str(), time));
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(machine.Path("d").c_str(), "f", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lastWriteTime, time);
  }
  EXPECT_FALSE(SetLastWriteTime(machine.Path("none").c_str(), 1));
  EXPECT_FALSE(SetLastWriteTime(nullptr, 1));
}

TEST(Files, OnlyARegularFileAtThatVeryNameIsBusy) {
  FakeMachine machine;
  const std::string locked = machine.Path("locked");
  // The writer lock held on locked is what makes that file busy.
  auto writer = FileWriterLock::Acquire(locked.c_str());
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(::mkfifo(machine.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(locked.c_str(), machine.Path("link").c_str()), 0);
  EXPECT_TRUE(IsFileBusy(locked.c_str()));
  // A FIFO would block a plain open for ever; a link is not followed to the locked file.
  EXPECT_FALSE(IsFileBusy(machine.Path("fifo").c_str()));
  EXPECT_FALSE(IsFileBusy(machine.Path("link").c_str()));
}

}  // namespace
}  // namespace gw::platform
