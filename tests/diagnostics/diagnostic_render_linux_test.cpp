// Tests of rendering a diagnostic file on Linux: a FIFO or link in the file's place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "render_fixture.h"

namespace gw::diagnostics {
namespace {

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
