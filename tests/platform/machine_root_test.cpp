// Tests of the machine root and the fixed places below it.
#include "platform/machine_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scoped_environment.h"
#include "support/this_system.h"

namespace gw::platform {
namespace {

using test_support::ScopedEnvironment;

// Each case sets GATEWRIGHT_SYSROOT, or leaves it unset, and checks that the root and every fixed
// place share one prefix that ends in exactly one slash; an unset or empty variable means "/".
TEST(MachineRoot, EveryPlaceSitsBelowTheRoot) {
  struct Case {
    const char* label;
    const char* root;  // null: unset
    // Always ends in a slash, so each place is this text plus a relative part: "/srv/fake" gives
    // "/srv/fake/etc/x".
    std::string expectedRoot;
  };
  const std::vector<Case> cases = {
      {"unset", nullptr, "/"},
      {"empty", "", "/"},
      {"without trailing slash", "/srv/fake", "/srv/fake/"},
      {"with trailing slash", "/srv/fake/", "/srv/fake/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without a root, Windows has the machine's own places (its system drive and Windows
    // folder), not Linux's "/".
    if ((c.root == nullptr || *c.root == '\0') && test_support::RunsOnWindows()) continue;
    ScopedEnvironment root("GATEWRIGHT_SYSROOT", c.root);
    const std::string& r = c.expectedRoot;
    EXPECT_EQ(MachineRoot(), r);
    EXPECT_EQ(MachinePath("etc/x"), r + "etc/x");
    // Leading slashes of the relative part are dropped, so the slash that ends the root is never
    // doubled.
    EXPECT_EQ(MachinePath("//etc/x"), r + "etc/x");
    EXPECT_EQ(MachinePath(""), r);
    EXPECT_EQ(RegistryFilePath(), r + "etc/corvane/registry.reg");
    EXPECT_EQ(FirstFixedDriveRoot(), r);
    // Unlike the root, the temp folders carry no trailing slash: "/srv/fake/tmp".
    EXPECT_EQ(SystemTempFolder(), r + "tmp");
    EXPECT_EQ(FallbackTempFolder(), r + "var/tmp");
  }
}

TEST(MachineRoot, RelayAddress) {
  struct Case {
    const char* relay;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{{nullptr, "127.0.0.1:9592"},
                                         {"", "127.0.0.1:9592"},
                                         {"127.0.0.1:40123", "127.0.0.1:40123"}}) {
    SCOPED_TRACE(c.relay ? c.relay : "(unset)");
    ScopedEnvironment relay("GATEWRIGHT_RELAY", c.relay);
    EXPECT_EQ(RelayAddress(), c.expected);
  }
}

}  // namespace
}  // namespace gw::platform
