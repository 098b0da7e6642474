// Tests of loading the program resources and language satellites.
#include "shell/resource_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/module_names.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/this_system.h"

namespace gw::shell {

namespace {

using test_support::FakeMachine;

// The German satellite's file name: "DEUgwrt.so", on Windows "DEUgwrt.dll".
const std::string kSatellite = std::string("DEU") + platform::kSatelliteModuleSuffix;

// The program as built, with the German satellite beside it. The language of this test
// program is German for its whole life (decided once, on first use).
class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteRegistry(
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]\n"
        "\"CurrentLanguage\"=\"DEU\"\n");
  }
  FakeMachine machine_;
};

TEST_F(ResourceModuleTest, LoadsTheSatelliteBesideTheModule) {
  const ResourceModule program(GATEWRIGHT_PROGRAM_DIR "/gatewright");
  const ResourceModule* satellite = LoadResourceModule(platform::kSatelliteModuleSuffix, &program);
  ASSERT_NE(satellite, &program);
  EXPECT_FALSE(satellite->IsProgram());
  EXPECT_EQ(satellite->Path(), GATEWRIGHT_PROGRAM_DIR "/" + kSatellite);
  EXPECT_NE(satellite->NativeHandle(), nullptr);
}

TEST_F(ResourceModuleTest, SatelliteExportsItsTable) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "a Windows satellite holds resources, mapped as data, and exports nothing";
  }
  const ResourceModule program(GATEWRIGHT_PROGRAM_DIR "/gatewright");
  const ResourceModule* satellite = LoadResourceModule(platform::kSatelliteModuleSuffix, &program);
  ASSERT_NE(satellite, &program);
  EXPECT_NE(satellite->Symbol("gatewright_resource_table"), nullptr);
  EXPECT_EQ(satellite->Symbol("no_such_export"), nullptr);
}

TEST_F(ResourceModuleTest, FallsBackToTheModuleWithoutASatellite) {
  const ResourceModule elsewhere(machine_.Path("opt/tools/gatewright"));
  EXPECT_EQ(LoadResourceModule(platform::kSatelliteModuleSuffix, &elsewhere), &elsewhere);
  // A satellite file that is no library counts as missing.
  machine_.WriteFile("opt/tools/" + kSatellite, "not a library");
  EXPECT_EQ(LoadResourceModule(platform::kSatelliteModuleSuffix, &elsewhere), &elsewhere);
  // Another file name rule finds nothing either.
  const ResourceModule program(GATEWRIGHT_PROGRAM_DIR "/gatewright");
  EXPECT_EQ(LoadResourceModule("other.so", &program), &program);
}

// A satellite that others could have changed is never loaded: its code would run with
// this user's rights. The trace log says why.
TEST_F(ResourceModuleTest, SatelliteOthersMayWriteIsSkippedAndTraced) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "Windows loads satellites only from the program's folder, whose access "
                    "rules are the installation's; there are no permission bits to check";
  }
  using std::filesystem::perms;
  machine_.MakeFolder("opt/tools");
  const std::string satellite = machine_.Path("opt/tools/" + kSatellite);
  std::filesystem::copy_file(GATEWRIGHT_PROGRAM_DIR "/" + kSatellite, satellite);
  const ResourceModule program(machine_.Path("opt/tools/gatewright"));
  std::filesystem::permissions(satellite, perms::owner_all | perms::group_read |
                                              perms::group_exec | perms::others_read |
                                              perms::others_exec);
  const ResourceModule* loaded = LoadResourceModule(platform::kSatelliteModuleSuffix, &program);
  EXPECT_NE(loaded, &program);  // the copy itself is a good satellite

  const ResourceModule elsewhere(machine_.Path("opt/other/gatewright"));
  machine_.MakeFolder("opt/other");
  const std::string open = machine_.Path("opt/other/" + kSatellite);
  std::filesystem::copy_file(satellite, open);
  std::filesystem::permissions(open, perms::owner_read | perms::owner_write | perms::group_read |
                                         perms::group_write | perms::others_read |
                                         perms::others_write);
  test_support::CapturedTrace trace(machine_.Path("trace.log"));
  EXPECT_EQ(LoadResourceModule(platform::kSatelliteModuleSuffix, &elsewhere), &elsewhere);
  EXPECT_TRUE(trace.HasLine("LoadResourceModule() Skipped " + open + ": " + open +
                            " may be written by others than its owner"))
      << trace.Text();
}

TEST_F(ResourceModuleTest, NullModuleMeansTheRunningProgram) {
  // This test program has no satellite beside it.
  const ResourceModule* module = LoadResourceModule(platform::kSatelliteModuleSuffix, nullptr);
  EXPECT_EQ(module, &ProgramResourceModule());
  EXPECT_TRUE(module->IsProgram());
  EXPECT_EQ(module->Symbol("gatewright_resource_table"), nullptr);
}

}  // namespace

}  // namespace gw::shell
