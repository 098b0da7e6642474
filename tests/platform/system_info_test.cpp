// Tests of the facts about the program and the machine, against the real system; each
// system's calls are faked in system_info_linux_test.cpp and win32/system_info_test.cpp.
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gw::platform {
namespace {

TEST(ExecutablePath, IsThisTestProgram) {
  char buffer[4096];
  ASSERT_TRUE(ExecutablePath(buffer, sizeof buffer));
  const std::filesystem::path path(buffer);
  EXPECT_TRUE(path.is_absolute()) << buffer;
  EXPECT_EQ(path.stem(), "system_info_test") << buffer;  // with ".exe" on Windows
}

TEST(ComputerName, TheMachinesNameHasNoDot) {
  std::string name;
  ASSERT_TRUE(ComputerName(name));
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('.'), std::string::npos) << name;
}

}  // namespace
}  // namespace gw::platform
