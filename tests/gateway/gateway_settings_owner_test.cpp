// The settings file's owner, group and permission bits across a save by another user:
// Linux's alone (Windows files have access lists, kept by the save and checked in
// gateway_settings_test).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gateway/gateway_settings.h"
#include "gateway_settings_fixture.h"

namespace gw::gateway {

namespace {

// The agent, running under an account of its own, must still read its settings after a
// save by another user (here root); bits for others go, since the file holds a password.
TEST_F(GatewaySettingsTest, SaveKeepsOwnerGroupAndPermissionBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  machine_.WriteFile(kSettingsFile, Broker("<host>old</host>"));
  const std::string path = machine_.Path(kSettingsFile);
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  SetSettings("", "new", "", "", "", ROUTE_DYNAMIC);
  ASSERT_EQ(SaveGatewayConfig(), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 8765u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  ExpectWrittenFileSound();
}

}  // namespace

}  // namespace gw::gateway
