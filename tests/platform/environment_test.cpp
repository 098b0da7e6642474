// Tests of environment variables and the expansion of %NAME% references; a refused set is
// faked in environment_linux_test.cpp and win32/environment_test.cpp.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/path.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/this_system.h"

namespace gw::platform {
namespace {

using test_support::ScopedEnvironment;

TEST(ExpandEnvironmentText, ReferencesAsTheWindowsExpansion) {
  // With ProgramFiles unset below, %ProgramFiles% is expected to expand to this fake machine's opt
  // folder, so the machine must live while the cases run.
  test_support::FakeMachine machine;
  ScopedEnvironment a("GW_TEST_A", "alpha");
  ScopedEnvironment b("GW_TEST_B", "%GW_TEST_A%");  // values are not expanded again
  ScopedEnvironment empty("GW_TEST_EMPTY", "");
  // nullptr makes sure the name is not set during the test.
  ScopedEnvironment unset("GW_TEST_UNSET", nullptr);
  ScopedEnvironment noProgramFiles("ProgramFiles", nullptr);
  const std::string opt = machine.Path("opt");
  struct Case {
    const char* text;
    std::string expanded;
  };
  // A set but empty value expands to nothing, while a reference to an unset name is copied as
  // written with its closing % used up. So in %GW_TEST_UNSET%GW_TEST_A% the last % opens a
  // reference that never closes and stays text, while a further % right after it starts a new
  // reference.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"%GW_TEST_A%", "alpha"},
      {"x%GW_TEST_A%y%GW_TEST_A%z", "xalphayalphaz"},
      {"%GW_TEST_B%", "%GW_TEST_A%"},
      {"[%GW_TEST_EMPTY%]", "[]"},
      {"%GW_TEST_UNSET%", "%GW_TEST_UNSET%"},
      {"%GW_TEST_UNSET%GW_TEST_A%", "%GW_TEST_UNSET%GW_TEST_A%"},
      {"%GW_TEST_UNSET%%GW_TEST_A%", "%GW_TEST_UNSET%alpha"},
      // Linux's names keep their case; Windows' ignore it.
      {"%gw_test_a%", test_support::RunsOnWindows() ? "alpha" : "%gw_test_a%"},
      {"%%", "%%"},
      {"100%", "100%"},
      {"50% of %GW_TEST_A%", "50% of %GW_TEST_A%"},  // "% of " is the unknown name
      {"%GW_TEST_A", "%GW_TEST_A"},
      {"%ProgramFiles%/Corvane/Shared Files/", opt + "/Corvane/Shared Files/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char buffer[kPathSize];
    // Filled with '#' so that a missing terminator or a stray byte shows up in the comparison.
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_TRUE(ExpandEnvironmentText(c.text, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), c.expanded);
  }
}

TEST(ExpandEnvironmentText, ProgramFilesFromTheEnvironmentWins) {
  test_support::FakeMachine machine;
  // A set ProgramFiles is used like any other variable, ahead of the fake machine's folder.
  ScopedEnvironment programFiles("ProgramFiles", "/usr/local");
  char buffer[64];
  ASSERT_TRUE(ExpandEnvironmentText("%ProgramFiles%/x", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "/usr/local/x");
}

TEST(ExpandEnvironmentText, ResultLongerThanTheBufferFails) {
  ScopedEnvironment a("GW_TEST_A", "0123456789");
  char buffer[16];
  // 2 + 10 + 2 characters and the NUL: 15 bytes.
  ASSERT_TRUE(ExpandEnvironmentText("<<%GW_TEST_A%>>", buffer, 15));
  EXPECT_STREQ(buffer, "<<0123456789>>");
  std::memset(buffer, '#', sizeof buffer);
  // One byte short of the 15 needed: the call fails and leaves an empty string, not a cut copy.
  EXPECT_FALSE(ExpandEnvironmentText("<<%GW_TEST_A%>>", buffer, 14));
  EXPECT_STREQ(buffer, "");
  // Three copies of 10 characters need 31 bytes, far past 16.
  EXPECT_FALSE(ExpandEnvironmentText("%GW_TEST_A%%GW_TEST_A%%GW_TEST_A%", buffer, 16));
  EXPECT_FALSE(ExpandEnvironmentText("x", buffer, 0));
  EXPECT_FALSE(ExpandEnvironmentText("x", nullptr, 4));
  EXPECT_FALSE(ExpandEnvironmentText(nullptr, buffer, 4));
}

TEST(GetEnvironmentText, CopiesWhatFits) {
  ScopedEnvironment a("GW_TEST_A", "abcd");
  ScopedEnvironment unset("GW_TEST_UNSET", nullptr);
  char buffer[8];
  // abcd and its NUL need 5 bytes; with 4 the call fails and the buffer holds an empty string.
  ASSERT_TRUE(GetEnvironmentText("GW_TEST_A", buffer, 5));
  EXPECT_STREQ(buffer, "abcd");
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(GetEnvironmentText("GW_TEST_A", buffer, 4));
  EXPECT_STREQ(buffer, "");
  std::memset(buffer, '#', sizeof buffer);
  // An unset name also fails and leaves an empty string.
  EXPECT_FALSE(GetEnvironmentText("GW_TEST_UNSET", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(GetEnvironmentText(nullptr, buffer, sizeof buffer));
}

TEST(SetEnvironmentText, SetsRemovesAndRefuses) {
  ScopedEnvironment restore("GW_TEST_SET", nullptr);
  char buffer[16];
  ASSERT_TRUE(SetEnvironmentText("GW_TEST_SET", "v"));
  ASSERT_TRUE(GetEnvironmentText("GW_TEST_SET", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "v");
  // nullptr removes the variable, after which a get fails.
  ASSERT_TRUE(SetEnvironmentText("GW_TEST_SET", nullptr));
  EXPECT_FALSE(GetEnvironmentText("GW_TEST_SET", buffer, sizeof buffer));
  // An empty name or a name holding = is refused.
  for (const char* bad : {"", "A=B"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(SetEnvironmentText(bad, "v"));
  }
  EXPECT_FALSE(SetEnvironmentText(nullptr, "v"));
}

}  // namespace
}  // namespace gw::platform
