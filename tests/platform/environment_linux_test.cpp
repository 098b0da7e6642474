// Tests of environment variables on Linux: a set that setenv refuses.
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/unix/system_calls.h"
#include "support/scoped_environment.h"

namespace gw::platform {
namespace {

TEST(SetEnvironmentText, ARefusedSetLeavesTheVariableUnset) {
  test_support::ScopedEnvironment restore("GW_TEST_SET", nullptr);
  SystemCallOverride noMemory(g_systemCalls.setenv, [](const char*, const char*, int) {
    errno = ENOMEM;
    return -1;
  });
  char buffer[16];
  EXPECT_FALSE(SetEnvironmentText("GW_TEST_SET", "v"));
  EXPECT_FALSE(GetEnvironmentText("GW_TEST_SET", buffer, sizeof buffer));
}

}  // namespace
}  // namespace gw::platform
