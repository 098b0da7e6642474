// Tests of FileFinder: the sorted listing, paths and names, patterns, and entries too long
// for a path buffer.
#include "gateway/file_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/path.h"
#include "support/fake_machine.h"

namespace gw::gateway {

namespace {

using test_support::FakeMachine;

class FileFinderTest : public ::testing::Test {
 protected:
  // Files below <root>/certs with last-write times in seconds.
  void MakeFiles(const std::vector<std::pair<std::string, int>>& files) {
    // The last-write time is an absolute count of seconds since 1970 (300 means 300 s after it),
    // scaled to nanoseconds; only the order between files matters.
    for (const auto& [name, seconds] : files) {
      machine_.WriteFile("certs/" + name, name);
      ASSERT_TRUE(platform::SetLastWriteTime(machine_.Path("certs/" + name).c_str(),
                                             std::int64_t{seconds} * 1000000000));
    }
  }

  // Collects every path the finder hands out, from FindFirst until a call returns non-zero, then
  // checks that the last, failing call left the buffer an empty string.
  std::vector<std::string> All(FileFinder& finder, const std::string& folder, const char* pattern) {
    std::vector<std::string> found;
    // A buffer of platform::kPathSize bytes, the size the too-long test measures its entry
    // against.
    char path[platform::kPathSize];
    for (int r = finder.FindFirst(folder.c_str(), pattern, path); r == 0;
         r = finder.FindNext(path)) {
      found.push_back(path);
    }
    EXPECT_STREQ(path, "");
    return found;
  }

  FakeMachine machine_;
};

TEST_F(FileFinderTest, OldestFirstAsFullPaths) {
  // Times 300, 200 and 100 give b.0, a.0, c.0 oldest first; skip.pem fails the pattern.
  MakeFiles({{"c.0", 300}, {"a.0", 200}, {"b.0", 100}, {"skip.pem", 50}});
  FileFinder finder;
  const std::string certs = machine_.Path("certs");
  // Full paths join the folder and the name with a single "/".
  EXPECT_EQ(All(finder, certs, "*.0"),
            (std::vector<std::string>{certs + "/b.0", certs + "/a.0", certs + "/c.0"}));
}

TEST_F(FileFinderTest, NamesOnlyWithSeparatorsOnBothSides) {
  MakeFiles({{"x.0", 20}, {"y.0", 10}});
  FileFinder finder;
  finder.SetNamesOnly(true);
  // The folder ends in "/" and the pattern starts with one, yet bare names come back oldest first:
  // y.0 (10) before x.0 (20).
  EXPECT_EQ(All(finder, machine_.Path("certs/"), "/*.0"), (std::vector<std::string>{"y.0", "x.0"}));
}

TEST_F(FileFinderTest, PatternLosesOneLeadingSeparator) {
  MakeFiles({{"x.0", 20}, {"y.0", 10}});
  struct Case {
    const char* folder;  // below the root
    const char* pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"certs", "*.0", {"y.0", "x.0"}},
      {"certs/", "/*.0", {"y.0", "x.0"}},
      {"certs", "\\*.0", {"y.0", "x.0"}},
      {"certs", "//*.0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.pattern);
    // A fresh finder for each case, so no listing carries over from the previous one.
    FileFinder finder;
    finder.SetNamesOnly(true);
    EXPECT_EQ(All(finder, machine_.Path(c.folder), c.pattern), c.names);
  }
}

// A path cut at the caller's path buffer would name some other file: such an entry is
// passed over when full paths are handed out, and handed out as a bare name.
TEST_F(FileFinderTest, PathsTooLongForTheBufferArePassedOver) {
  // 232 characters: short enough as a bare name but, joined to the folder, longer than 259
  // characters, as the assertion below makes sure.
  const std::string longName = std::string(230, 'n') + ".0";
  MakeFiles({{"a.0", 1}, {longName, 2}, {"c.0", 3}});
  const std::string certs = machine_.Path("certs");
  ASSERT_GT((certs + "/" + longName).size(), 259u);
  FileFinder finder;
  // With full paths, the long entry is dropped and the listing goes on to c.0.
  EXPECT_EQ(All(finder, certs, "*.0"),
            (std::vector<std::string>{certs + "/a.0", certs + "/c.0"}));
  finder.SetNamesOnly(true);
  // With names only, the same entry comes back in its time order, between a.0 and c.0.
  EXPECT_EQ(All(finder, certs, "*.0"), (std::vector<std::string>{"a.0", longName, "c.0"}));
}

TEST_F(FileFinderTest, EqualTimesKeepListingOrder) {
  // Three files share time 5, and s.0 at time 1 comes first.
  MakeFiles({{"p.0", 5}, {"q.0", 5}, {"r.0", 5}, {"s.0", 1}});
  std::vector<platform::FolderEntry> listed;
  // The platform's own listing order is taken for the tied files, so the test does not depend on
  // how the file system returns them; the finder must keep that order for equal times.
  ASSERT_TRUE(platform::ListFolder(machine_.Path("certs/").c_str(), "*.0", listed));
  std::vector<std::string> expected = {"s.0"};
  for (const auto& entry : listed) {
    if (entry.name != "s.0") expected.push_back(entry.name);
  }
  FileFinder finder;
  finder.SetNamesOnly(true);
  EXPECT_EQ(All(finder, machine_.Path("certs"), "*.0"), expected);
}

TEST_F(FileFinderTest, NothingMatches) {
  MakeFiles({{"only.pem", 1}});
  FileFinder finder;
  // Seeded to show that a failed FindFirst empties the buffer.
  char path[platform::kPathSize] = "stale";
  EXPECT_EQ(finder.FindFirst(machine_.Path("certs").c_str(), "*.0", path), 1);
  EXPECT_STREQ(path, "");
  // A folder that does not exist also gives 1, and FindNext after a failed FindFirst gives 1 as
  // well.
  EXPECT_EQ(finder.FindFirst(machine_.Path("absent").c_str(), "*.0", path), 1);
  EXPECT_EQ(finder.FindNext(path), 1);
}

TEST_F(FileFinderTest, CloseEndsTheListing) {
  MakeFiles({{"a.0", 1}, {"b.0", 2}});
  FileFinder finder;
  char path[platform::kPathSize];
  ASSERT_EQ(finder.FindFirst(machine_.Path("certs").c_str(), "*.0", path), 0);
  // b.0 is still pending, yet after Close FindNext returns 1.
  finder.Close();
  EXPECT_EQ(finder.FindNext(path), 1);
}

}  // namespace

}  // namespace gw::gateway
