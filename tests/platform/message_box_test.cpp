#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  ~MessageBoxTest() override { SetMessageBoxPresenter(nullptr); }
};

TEST_F(MessageBoxTest, GoesToTheInstalledPresenter) {
  std::vector<std::string> shown;
  SetMessageBoxPresenter([&](const char* caption, const char* text) {
    shown.push_back(std::string(caption) + "|" + text);
  });
  ShowMessageBox("Gatewright", "Press OK to stop");
  ShowMessageBox(nullptr, nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"Gatewright|Press OK to stop", "|"}));
}

TEST_F(MessageBoxTest, TerminalShowsCaptionAndTextAndTakesOneLine) {
  struct Case {
    const char* label;
    std::string input;
    std::string left;  // what the box leaves unread
  };
  const std::vector<Case> cases = {
      {"a line", "\nnext line\n", "next line\n"},
      {"a line with text", "ok\nrest", "rest"},
      {"end of input", "", ""},
      {"last line without its end", "ok", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream input(c.input);
    std::ostringstream output;
    TerminalMessageBoxPresenter(input, output)("Caption", "Line 1\nLine 2");
    EXPECT_EQ(output.str(), "Caption\nLine 1\nLine 2\n");
    const std::string left((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
}  // namespace platform
