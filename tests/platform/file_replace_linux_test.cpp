// Replacing a file's contents on Linux: the owner and permission bits kept, links written
// through, and the rewrite in place where no temporary can be made.
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;

// Uses lstat, so a link is examined itself rather than followed. It checks with EXPECT because
// gtest's ASSERT macros work only in functions that return void.
struct stat Status(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type.
mode_t Bits(const std::string& path) { return Status(path).st_mode & 07777; }

TEST(ReplaceFileContents, NewFileIsOwnerOnlyWhateverTheUmask) {
  FakeMachine machine;
  machine.MakeFolder("broker");
  // A mask of 0 lets through every bit the call asks for, so 0600 shows the new file was asked for
  // as owner-only. The mask is put back before the asserts, which could end the test early.
  const mode_t saved = ::umask(0);
  const bool replaced = ReplaceFileContents(machine.Path("broker/new.xml").c_str(), "<a/>");
  ::umask(saved);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(machine.ReadFile("broker/new.xml"), "<a/>");
  EXPECT_EQ(Bits(machine.Path("broker/new.xml")), 0600u);
  EXPECT_FALSE(machine.Exists("broker/new.xml.new"));
}

TEST(ReplaceFileContents, PermissionBitsStayButNeverForOthers) {
  FakeMachine machine;
  // Pairs of modes before and after: the owner and group bits stay and others' bits are cleared,
  // so 0644 becomes 0640 and 0604 becomes 0600.
  const std::pair<mode_t, mode_t> cases[] = {
      {0600, 0600}, {0640, 0640}, {0660, 0660}, {0644, 0640}, {0666, 0660}, {0604, 0600}};
  for (const auto& [before, after] : cases) {
    machine.WriteFile("settings.xml", "old contents");
    ASSERT_EQ(::chmod(machine.Path("settings.xml").c_str(), before), 0);
    ASSERT_TRUE(ReplaceFileContents(machine.Path("settings.xml").c_str(), "new"));
    EXPECT_EQ(machine.ReadFile("settings.xml"), "new");
    EXPECT_EQ(Bits(machine.Path("settings.xml")), after) << std::oct << before;
  }
}

TEST(ReplaceFileContents, OwnerAndGroupStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  FakeMachine machine;
  machine.WriteFile("settings.xml", "old");
  const std::string path = machine.Path("settings.xml");
  // Ids other than the process's own: the replaced file must still carry them, not the ids of
  // whoever wrote it.
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFileContents(path.c_str(), "new"));
  const struct stat after = Status(path);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 8765u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(machine.ReadFile("settings.xml"), "new");
}

// Renames the session asked for, as (from, to).
std::vector<std::pair<std::string, std::string>> g_renames;

// Records each rename and still performs it, so the replacement goes through while its paths are
// checked. It captures nothing, so it records into a global.
int RecordRename(const char* from, const char* to) {
  g_renames.emplace_back(from, to);
  return ::rename(from, to);
}

TEST(ReplaceFileContents, LinkIsWrittenThroughToItsTargetBesideTheTarget) {
  FakeMachine machine;
  machine.WriteFile("real/settings.xml", "old");
  ASSERT_EQ(::chmod(machine.Path("real/settings.xml").c_str(), 0640), 0);
  machine.MakeFolder("broker");
  // A relative link to a relative link: both are followed from their own folders.
  ASSERT_EQ(::symlink("../real/settings.xml", machine.Path("broker/middle.xml").c_str()), 0);
  ASSERT_EQ(::symlink("middle.xml", machine.Path("broker/settings.xml").c_str()), 0);
  // The list is global and keeps earlier tests' entries until it is cleared.
  g_renames.clear();
  {
    SystemCallOverride rename(g_systemCalls.rename, &RecordRename);
    ASSERT_TRUE(ReplaceFileContents(machine.Path("broker/settings.xml").c_str(), "new"));
  }
  // Both links stay links: the contents went to the file they lead to.
  EXPECT_TRUE(S_ISLNK(Status(machine.Path("broker/settings.xml")).st_mode));
  EXPECT_TRUE(S_ISLNK(Status(machine.Path("broker/middle.xml")).st_mode));
  EXPECT_EQ(machine.ReadFile("real/settings.xml"), "new");
  EXPECT_EQ(Bits(machine.Path("real/settings.xml")), 0640u);
  const std::string target = machine.Path("broker/../real/settings.xml");
  // There is exactly one rename, from target.new to the target. The target's path is the link's
  // folder joined with the link text, left untidied, so the temporary sits beside the real file
  // and not beside a link.
  EXPECT_EQ(g_renames, (std::vector<std::pair<std::string, std::string>>{{target + ".new", target}}));
}

TEST(ReplaceFileContents, LinkLoopIsRefused) {
  FakeMachine machine;
  ASSERT_EQ(::symlink("b", machine.Path("a").c_str()), 0);
  ASSERT_EQ(::symlink("a", machine.Path("b").c_str()), 0);
  // Following a to b and back to a never reaches a file; the failure carries ELOOP and nothing is
  // written.
  EXPECT_FALSE(ReplaceFileContents(machine.Path("a").c_str(), "new"));
  EXPECT_EQ(LastFileError(), ELOOP);
  EXPECT_TRUE(S_ISLNK(Status(machine.Path("a")).st_mode));
}

// Every open of a path ending in ".new", as its flags.
std::vector<int> g_temporaryOpens;

int RecordTemporaryOpens(const char* path, int flags, mode_t mode) {
  const std::size_t length = std::strlen(path);
  // Only the flags of opens whose path ends in .new are kept; every open still happens for real.
  if (length > 4 && std::strcmp(path + length - 4, ".new") == 0) g_temporaryOpens.push_back(flags);
  return ::open(path, flags, mode);
}

TEST(ReplaceFileContents, TemporaryIsWrittenThroughTheDescriptorThatCreatedIt) {
  FakeMachine machine;
  machine.WriteFile("settings.xml", "old");
  // A link planted at the temporary's name is removed, never written through.
  machine.WriteFile("elsewhere.txt", "not to be touched");
  // Something already sits at settings.xml.new, here a link to another file.
  ASSERT_EQ(::symlink(machine.Path("elsewhere.txt").c_str(),
                      machine.Path("settings.xml.new").c_str()), 0);
  g_temporaryOpens.clear();
  {
    SystemCallOverride open(g_systemCalls.open, &RecordTemporaryOpens);
    ASSERT_TRUE(ReplaceFileContents(machine.Path("settings.xml").c_str(), "new"));
  }
  // There is one open of the temporary, made with O_CREAT, O_EXCL and O_NOFOLLOW. So the planted
  // link must have been removed before it, the creation cannot follow a link, and the data went
  // through that descriptor with no second open by name.
  ASSERT_EQ(g_temporaryOpens.size(), 1u);
  const int creation = O_CREAT | O_EXCL | O_NOFOLLOW;
  EXPECT_EQ(g_temporaryOpens[0] & creation, creation);
  EXPECT_EQ(machine.ReadFile("settings.xml"), "new");
  EXPECT_EQ(machine.ReadFile("elsewhere.txt"), "not to be touched");
  EXPECT_FALSE(machine.Exists("settings.xml.new"));
}

int RefuseNewFiles(const char* path, int flags, mode_t mode) {
  // Every open that could create a file fails with EACCES; opens of existing files pass through.
  if ((flags & O_CREAT) != 0) {
    errno = EACCES;
    return -1;
  }
  return ::open(path, flags, mode);
}

// A folder that allows no new file (refused for real to an ordinary user; a privileged
// test also has the creation refused through the system-call table): the writable file is
// rewritten in place, the same file with new contents.
TEST(ReplaceFileContents, ReadOnlyFolderRewritesTheFileInPlace) {
  FakeMachine machine;
  machine.WriteFile("broker/settings.xml", "old and longer contents");
  const std::string path = machine.Path("broker/settings.xml");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Comparing the inode before and after shows whether the same file was rewritten or a new one
  // took its name.
  const ino_t inode = Status(path).st_ino;
  ASSERT_EQ(::chmod(machine.Path("broker").c_str(), 0555), 0);
  bool replaced = false;
  {
    SystemCallOverride open(g_systemCalls.open, &RefuseNewFiles);
    replaced = ReplaceFileContents(path.c_str(), "new");
  }
  // The folder is made writable again before any assert can end the test, so the fake machine can
  // remove it.
  ASSERT_EQ(::chmod(machine.Path("broker").c_str(), 0755), 0);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(machine.ReadFile("broker/settings.xml"), "new");
  EXPECT_EQ(Status(path).st_ino, inode);
  // Even in place, others' bits are cleared: 0644 becomes 0640.
  EXPECT_EQ(Bits(path), 0640u);
  EXPECT_FALSE(machine.Exists("broker/settings.xml.new"));
}

TEST(ReplaceFileContents, OwnerThatCannotBeKeptRewritesInPlace) {
  FakeMachine machine;
  machine.WriteFile("settings.xml", "old");
  const std::string path = machine.Path("settings.xml");
  const ino_t inode = Status(path).st_ino;
  {
    // A new file whose owner cannot be set would change who owns the file, so the same inode is
    // rewritten instead.
    SystemCallOverride refuse(g_systemCalls.fchown, [](int, uid_t, gid_t) {
      errno = EPERM;
      return -1;
    });
    ASSERT_TRUE(ReplaceFileContents(path.c_str(), "new"));
  }
  EXPECT_EQ(machine.ReadFile("settings.xml"), "new");
  EXPECT_EQ(Status(path).st_ino, inode);
  EXPECT_FALSE(machine.Exists("settings.xml.new"));
}

TEST(ReplaceFileContents, FailedWriteLeavesTheOldFileWhole) {
  FakeMachine machine;
  machine.WriteFile("settings.xml", "old");
  {
    SystemCallOverride full(g_systemCalls.write, [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    });
    EXPECT_FALSE(ReplaceFileContents(machine.Path("settings.xml").c_str(), "new"));
  }
  // LastFileError reports the write's error, the old contents stay, and the temporary is removed.
  EXPECT_EQ(LastFileError(), ENOSPC);
  EXPECT_EQ(machine.ReadFile("settings.xml"), "old");
  EXPECT_FALSE(machine.Exists("settings.xml.new"));
}

TEST(ReplaceFileContents, WhatIsNotAWritableRegularFileIsLeftAlone) {
  FakeMachine machine;
  machine.WriteFile("read-only.xml", "old");
  ASSERT_EQ(::chmod(machine.Path("read-only.xml").c_str(), 0440), 0);
  EXPECT_FALSE(ReplaceFileContents(machine.Path("read-only.xml").c_str(), "new"));
  // A file its owner cannot write fails with EACCES; the replace does not get round the mode by
  // putting a new file in its place.
  EXPECT_EQ(LastFileError(), EACCES);
  EXPECT_EQ(machine.ReadFile("read-only.xml"), "old");

  machine.MakeFolder("folder.xml");
  EXPECT_FALSE(ReplaceFileContents(machine.Path("folder.xml").c_str(), "new"));
  ASSERT_EQ(::mkfifo(machine.Path("pipe.xml").c_str(), 0600), 0);
  EXPECT_FALSE(ReplaceFileContents(machine.Path("pipe.xml").c_str(), "new"));
  // A missing parent makes the call fail without the folder being created.
  EXPECT_FALSE(ReplaceFileContents(machine.Path("missing/settings.xml").c_str(), "new"));
  EXPECT_FALSE(machine.Exists("missing"));
}

}  // namespace
}  // namespace gw::platform
