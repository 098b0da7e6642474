// Tools run for catalog templates: found as the executable or its script, given their
// arguments exactly, read for at most the designed wait, and never looked for outside the
// tools folder.
#include "diagnostics/tool_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "diagnostics/message_catalog.h"
#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace {

// Prints each argument on a line of its own.
constexpr const char* kEchoScript = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n";

class Tools : public ::testing::Test {
 protected:
  Tools() {
    machine_.MakeFolder("tools");
    catalog_.SetToolsFolder(machine_.Path("tools"));
    catalog_.SetLanguage("DEU");
  }
  void WriteTool(const std::string& name, const std::string& script, bool executable) {
    machine_.WriteFile("tools/" + name, script);
    chmod(machine_.Path("tools/" + name).c_str(), executable ? 0700 : 0600);
  }
  int Run(std::string_view name, std::string_view tool, std::string& out) {
    return RunTool(catalog_, out, name, tool);
  }

  test_support::FakeMachine machine_;
  MessageCatalog catalog_;
};

TEST_F(Tools, AnExecutableGetsEachOptionAsOneArgument) {
  WriteTool("show", std::string("#!/bin/sh\n") + kEchoScript, true);
  WriteTool("show.sh", "echo the script must not run\n", false);
  catalog_.AddParameter("dir", "C:\\Program Files\\");
  catalog_.AddParameter("text", "a \"quoted\" <b> \xC3\xA4");
  std::string out = "kept ";
  ASSERT_EQ(Run("ref", "show", out), 0);
  EXPECT_EQ(out,
            "kept -g\nDEU\n-n\nref\n-p\ndir=C:\\Program Files\\\n"
            "-p\ntext=a &quot;quoted&quot; &lt;b&gt; &#xC3;&#xA4;\n");
}

TEST_F(Tools, AScriptRunsThroughTheShellAndMayWriteNothing) {
  WriteTool("quiet.sh", "exit 3\n", false);
  WriteTool("args.sh", kEchoScript, false);
  catalog_.SetLanguage("");
  std::string out;
  EXPECT_EQ(Run("", "quiet", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run("", "args", out), 0);
  EXPECT_EQ(out, "");  // no language, no name, no parameters: no arguments
}

TEST_F(Tools, AMissingOrUnrunnableToolIsNoTool) {
  WriteTool("plain", "echo not executable\n", false);
  std::string out;
  EXPECT_EQ(Run("", "missing", out), 1);
  EXPECT_EQ(Run("", "plain", out), 1);
  machine_.MakeFolder("tools/folder.sh");
  EXPECT_EQ(Run("", "folder", out), 1);
  catalog_.SetToolsFolder("");
  EXPECT_EQ(Run("", "plain", out), 1);
  EXPECT_EQ(out, "");
}

TEST_F(Tools, ANameWithAPathSeparatorNeverReachesTheDisk) {
  WriteTool("show", std::string("#!/bin/sh\n") + kEchoScript, true);
  static int looks;
  looks = 0;
  platform::SystemCallOverride countStat(platform::g_systemCalls.stat,
                                         [](const char*, struct stat*) { return ++looks, -1; });
  platform::SystemCallOverride countAccess(platform::g_systemCalls.access,
                                           [](const char*, int) { return ++looks, -1; });
  std::string out;
  for (const char* tool : {"../tools/show", "sub/show", "..\\show", "/bin/sh", ""}) {
    EXPECT_EQ(Run("", tool, out), 1) << tool;
  }
  EXPECT_EQ(looks, 0);
  EXPECT_EQ(out, "");
}

TEST_F(Tools, AHangingToolIsEndedAfterTheWaitWithWhatItWroteByThen) {
  WriteTool("hang.sh", "echo $$\nexec sleep 60\n", false);
  std::string out;
  ASSERT_EQ(Run("", "hang", out), 0);
  ASSERT_FALSE(out.empty());
  const pid_t pid = static_cast<pid_t>(std::stol(out));
  // Ended and reaped: not even a zombie is left under that number.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(RunAndCapture, ReportsAProgramThatCannotStart) {
  std::string out;
  EXPECT_EQ(RunAndCapture(out, {"/nonexistent/program"}), 1);
  EXPECT_EQ(RunAndCapture(out, {}), 1);
  EXPECT_EQ(RunAndCapture(out, {"/bin/sh", "-c", "printf 'a\\nb'; echo err >&2"}), 0);
  EXPECT_EQ(out, "a\nberr\n");
}

}  // namespace
