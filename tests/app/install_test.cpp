// The installation: this build installed into a temporary machine root as the packages
// lay it out (prefix /usr) puts the program, its catalogs and modules, the link in bin/,
// the manual page, the desktop entry, the completions, the renewal units and the trace log
// folder in place; the program runs from the link and logs into the log folder; the
// installed catalogs render diagnostic lines in both languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic_render.h"
#include "diagnostics/message_catalog.h"
#include "platform/files.h"
#include "support/child_program.h"
#include "support/fake_machine.h"

namespace gw::app {

namespace {

using test_support::ChildProgram;

// Bounds every wait for a program; reached only when something is broken.
constexpr int kProgramLimitMs = 60000;

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new test_support::FakeMachine;
    prefix_ = machine_->Path("usr");
    // One component at a time, as the packages hold them: an install of a component
    // keeps its own manifest, and the build's install_manifest.txt stays the user's.
    for (const char* component : {INSTALLED_COMPONENTS}) {
      ChildProgram install;
      ASSERT_TRUE(install.Start({CMAKE_PROGRAM, "--install", BUILD_FOLDER, "--prefix", "/usr",
                                 "--component", component},
                                {"PATH=/usr/bin:/bin", "DESTDIR=" + machine_->Root()}));
      install.CloseInput();
      ASSERT_EQ(install.Wait(kProgramLimitMs), 0) << component;
    }
  }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }

  static std::string Installed(const std::string& relative) { return prefix_ + "/" + relative; }

  static test_support::FakeMachine* machine_;
  static std::string prefix_;
};

test_support::FakeMachine* InstallTest::machine_ = nullptr;
std::string InstallTest::prefix_;

TEST_F(InstallTest, LaysOutTheProgramBesideWhatItLoadsAndTheSharedFiles) {
  std::vector<std::string> files{"lib/gatewright/gatewright", "lib/gatewright/DEUgwrt.so",
                                 "lib/gatewright/enu-internal.httpbase.strings.xml",
                                 "lib/gatewright/enu-relay.strings.xml",
                                 "lib/gatewright/deu-internal.httpbase.strings.xml",
                                 "lib/gatewright/deu-relay.strings.xml",
                                 "share/man/man1/gatewright.1.gz",
                                 "bin/gatewright",
                                 "share/bash-completion/completions/gatewright",
                                 "share/zsh/vendor-completions/_gatewright",
                                 "share/fish/vendor_completions.d/gatewright.fish",
                                 "lib/systemd/system/gatewright-renew.service",
                                 "lib/systemd/system/gatewright-renew.timer",
                                 "share/doc/gatewright/copyright",
                                 "share/doc/gatewright/changelog.gz"};
  for (const std::string& file : std::vector<std::string>{INSTALLED_WINDOW_FILES}) {
    files.push_back(file);
  }
  for (const std::string& file : files) {
    EXPECT_TRUE(platform::PathExists(Installed(file).c_str())) << file;
  }
  EXPECT_TRUE(platform::PathExists(machine_->Path(GATEWRIGHT_LOG_DIR).c_str()));
}

TEST_F(InstallTest, ProgramRunsFromTheLinkAndLogsInTheLogFolder) {
  ChildProgram program;
  // No display: the usage box goes to the terminal.
  ASSERT_TRUE(program.Start({Installed("bin/gatewright"), "/h"},
                            {"GATEWRIGHT_SYSROOT=" + machine_->Root(), "LANG=C"}));
  program.CloseInput();
  EXPECT_EQ(program.Wait(kProgramLimitMs), 0);
  const std::vector<std::string> expected{
      "Gatewright", "Gatewright.exe [/r] [/h] [/d]",
      "Gatewright.exe /t maxSizeIn maxReturnSize numThreads [userName] [password]"};
  EXPECT_EQ(program.Lines(ChildProgram::Output), expected);

  const std::string log = machine_->ReadFile(std::string(GATEWRIGHT_LOG_DIR) + "/gatewright.log");
  EXPECT_NE(log.find("Gatewright Started with 1st param:  /h"), std::string::npos) << log;
  EXPECT_FALSE(platform::PathExists(Installed("lib/gatewright/gatewright.log").c_str()));
  EXPECT_FALSE(platform::PathExists(Installed("bin/gatewright.log").c_str()));
}

TEST_F(InstallTest, InstalledCatalogsRenderInBothLanguages) {
  struct Case {
    const char* language;
    const char* rendered;
  };
  const Case cases[] = {
      {"enu",
       "12:00:01    The connection to 127.0.0.1:9592 failed (error 111). Is the service running "
       "and the port open?"},
      {"deu",
       "12:00:01    Die Verbindung zu 127.0.0.1:9592 ist fehlgeschlagen (Fehler 111). L\xC3\xA4uft "
       "der Dienst und ist der Port offen?"},
  };
  for (const Case& c : cases) {
    diagnostics::MessageCatalog catalog;
    catalog.SetCatalogFolder(Installed("lib/gatewright/"));
    catalog.SetLanguage(c.language);
    const std::string_view rendered = diagnostics::RenderLine(
        catalog,
        "1 T:12:00:01 internal.httpbase.http.connectfailed - \"addr=127.0.0.1:9592\" \"errno=111\"",
        1);
    ASSERT_FALSE(rendered.empty()) << c.language;
    EXPECT_EQ(std::string(rendered), c.rendered);
    for (const std::string& file : catalog.CachedFiles()) {
      EXPECT_EQ(file.rfind(Installed("lib/gatewright/"), 0), 0u) << file;
    }
  }
}

}  // namespace

}  // namespace gw::app
