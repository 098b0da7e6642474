// Tests of rendering a diagnostic file on Linux: each catalog file opened once (opens
// counted through the system-call table), and a FIFO or link in the file's place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/unix/system_calls.h"
#include "render_fixture.h"

namespace gw::diagnostics {
namespace {

TEST_F(RenderFile, ManyUnknownIdentifiersAreEachLookedForOnce) {
  // Two thousand identifiers that no catalog knows, each twice: every file that could
  // hold one is tried once, never again for the same identifier or file.
  std::string content = "0 T:1 r.plain -\n";
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 2000; ++i) content += "0 T:2 u" + std::to_string(i) + ".x -\n";
  }
  content += "0 T:3 r.plain -\n";
  machine_.WriteFile(file_, content);
  static int catalogOpens;
  catalogOpens = 0;
  platform::SystemCallOverride countOpens(
      platform::g_systemCalls.open, [](const char* path, int flags, mode_t mode) {
        if (std::string_view(path).find(".strings.xml") != std::string_view::npos) ++catalogOpens;
        return platform::OpenWithMode(path, flags, mode);
      });
  std::string text;
  ASSERT_TRUE(RenderNow(text));
  EXPECT_EQ(text, "1           Plain text\r\n3           Plain text\r\n");
  // enu-u<i>.x and enu-u<i> for each, enu-r.plain and enu-r for the known one.
  EXPECT_EQ(catalogOpens, 2 * 2000 + 2);
  EXPECT_TRUE(trace_.HasLine("Unable to load id 'u1999.x', edition '', line 4001"));
}

TEST_F(RenderFile, AFifoOrALinkInPlaceOfTheFileIsNotRendered) {
  machine_.WriteFile("secret", "0 T:1 r.value - \"v=root only\"\n");
  const std::string path = machine_.Path(file_);
  std::string text;
  std::filesystem::create_symlink(machine_.Path("secret"), path);
  EXPECT_FALSE(RenderNow(text));
  std::filesystem::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  EXPECT_FALSE(RenderNow(text));  // a blocking open would hang here
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace gw::diagnostics
