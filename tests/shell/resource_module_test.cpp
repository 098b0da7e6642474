// Tests of loading the program resources and language satellites.
#include "shell/resource_module.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_machine.h"

namespace {

using test_support::FakeMachine;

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
  const ResourceModule* satellite = LoadResourceModule("gwrt.so", &program);
  ASSERT_NE(satellite, &program);
  EXPECT_FALSE(satellite->IsProgram());
  EXPECT_EQ(satellite->Path(), GATEWRIGHT_PROGRAM_DIR "/DEUgwrt.so");
  EXPECT_NE(satellite->Symbol("gatewright_resource_table"), nullptr);
  EXPECT_EQ(satellite->Symbol("no_such_export"), nullptr);
}

TEST_F(ResourceModuleTest, FallsBackToTheModuleWithoutASatellite) {
  const ResourceModule elsewhere(machine_.Path("opt/tools/gatewright"));
  EXPECT_EQ(LoadResourceModule("gwrt.so", &elsewhere), &elsewhere);
  // A satellite file that is no library counts as missing.
  machine_.WriteFile("opt/tools/DEUgwrt.so", "not a library");
  EXPECT_EQ(LoadResourceModule("gwrt.so", &elsewhere), &elsewhere);
  // Another file name rule finds nothing either.
  const ResourceModule program(GATEWRIGHT_PROGRAM_DIR "/gatewright");
  EXPECT_EQ(LoadResourceModule("other.so", &program), &program);
}

TEST_F(ResourceModuleTest, NullModuleMeansTheRunningProgram) {
  // This test program has no satellite beside it.
  const ResourceModule* module = LoadResourceModule("gwrt.so", nullptr);
  EXPECT_EQ(module, &ProgramResourceModule());
  EXPECT_TRUE(module->IsProgram());
  EXPECT_EQ(module->Symbol("gatewright_resource_table"), nullptr);
}

}  // namespace
