// Joining a folder and a name: one separator between them, whichever either brings, and
// no path cut at the buffer.
#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::platform {
namespace {

struct CombineCase {
  const char* folder;
  const char* name;
  char separator;
  unsigned size;
  int result;
  const char* path;  // the buffer afterwards
};

TEST(CombinePathTest, Table) {
  const CombineCase cases[] = {
      {"/a/b", "broker.csr", '/', kPathSize, 0, "/a/b/broker.csr"},
      {"/a/b/", "broker.csr", '/', kPathSize, 0, "/a/b/broker.csr"},
      {"/a/b\\", "\\broker.csr", '/', kPathSize, 0, "/a/b/broker.csr"},
      {"/a/b//", "//broker.csr", '/', kPathSize, 0, "/a/b///broker.csr"},
      {"dir", "name", '\\', kPathSize, 0, "dir\\name"},
      {"dir", "name", 0, kPathSize, 0, "dir/name"},
      {"", "name", '/', kPathSize, 0, "/name"},
      {nullptr, "name", '/', kPathSize, 0, "/name"},
      {"dir", nullptr, '/', kPathSize, 0, "dir/"},
      {"dir/", "name", '/', 9, 0, "dir/name"},
      {"dir/", "name", '/', 8, 1, "untouched"},
      {"dir", "/name", '/', 8, 1, "untouched"},
  };
  for (const CombineCase& c : cases) {
    char buffer[kPathSize] = "untouched";
    EXPECT_EQ(CombinePath(buffer, c.size, c.folder, c.name, c.separator), c.result)
        << (c.folder ? c.folder : "(null)") << " + " << (c.name ? c.name : "(null)");
    EXPECT_STREQ(buffer, c.path);
  }
}

// The text form has no buffer to fit, so a path longer than a path buffer still joins;
// its callers decide whether it may be used.
TEST(JoinPathTest, OneSeparatorWhateverTheLength) {
  struct JoinCase {
    std::string folder;
    std::string name;
    std::string path;
  };
  const std::string longFolder = "/" + std::string(kPathSize, 'f');
  const JoinCase cases[] = {
      {"/agent/", "tbxroot/broker/broker.conf.xml", "/agent/tbxroot/broker/broker.conf.xml"},
      {"/agent", "/Gatewright.lng", "/agent/Gatewright.lng"},
      {"/", "etc/x", "/etc/x"},
      {"", "name", "/name"},
      {"exe/folder", "..", "exe/folder/.."},
      {longFolder, "x", longFolder + "/x"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(JoinPath(c.folder, c.name), c.path) << c.folder << " + " << c.name;
  }
}

TEST(FolderOfTest, UpToTheLastSeparator) {
  EXPECT_EQ(FolderOf("/opt/gatewright/gatewright"), "/opt/gatewright/");
  EXPECT_EQ(FolderOf("/gatewright"), "/");
  EXPECT_EQ(FolderOf("/opt/gatewright/"), "/opt/gatewright/");
  EXPECT_EQ(FolderOf("gatewright"), "");
}

}  // namespace
}  // namespace gw::platform
