// Tests of environment variables on Windows: a set that the system refuses, faked through
// the Win32 call table.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/system_calls.h"
#include "support/scoped_environment.h"

namespace gw::platform {
namespace {

TEST(Win32Environment, ARefusedSetLeavesTheVariableUnset) {
  test_support::ScopedEnvironment restore("GW_TEST_SET", nullptr);
  SystemCallOverride noMemory(g_systemCalls.SetEnvironmentVariableW, [](LPCWSTR, LPCWSTR) -> BOOL {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  });
  char buffer[16];
  EXPECT_FALSE(SetEnvironmentText("GW_TEST_SET", "v"));
  EXPECT_FALSE(GetEnvironmentText("GW_TEST_SET", buffer, sizeof buffer));
}

// Values longer than a first guess at their size come whole, and in UTF-8.
TEST(Win32Environment, LongAndNonAsciiValuesComeWholeAsUtf8) {
  test_support::ScopedEnvironment restoreLong("GW_TEST_LONG", nullptr);
  test_support::ScopedEnvironment restoreUmlaut("GW_TEST_UMLAUT", nullptr);
  const std::wstring longValue(1000, L'v');
  ASSERT_TRUE(SetEnvironmentVariableW(L"GW_TEST_LONG", longValue.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"GW_TEST_UMLAUT", L"Gr\u00fc\u00dfe"));
  char buffer[1024];
  ASSERT_TRUE(GetEnvironmentText("GW_TEST_LONG", buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), std::string(1000, 'v'));
  ASSERT_TRUE(GetEnvironmentText("GW_TEST_UMLAUT", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Gr\xC3\xBC\xC3\x9F" "e");
}

}  // namespace
}  // namespace gw::platform
