// Tests of the main window's closing question and Tab order.
#include "ui/main_window_logic.h"

#include <gtest/gtest.h>

#include "support/scripted_message_boxes.h"
#include "shell/resource_module.h"
#include "ui/resource_ids.h"

namespace gw::ui {

namespace {

TEST(ConfirmCloseTest, AsksOnlyWhenSettingsAreUnsaved) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(platform::MessageBoxAnswer::Cancel);  // offered only by an OK/Cancel box
  boxes.Answer(platform::MessageBoxAnswer::Ok);
  // With nothing unsaved no box appears, so neither scripted answer is used up.
  EXPECT_TRUE(ConfirmClose(UnsavedSettings{false}, shell::ProgramResourceModule()));
  EXPECT_TRUE(boxes.Shown().empty());

  // Answers are taken in the order queued: Cancel keeps the window open, then OK lets it close.
  EXPECT_FALSE(ConfirmClose(UnsavedSettings{true}, shell::ProgramResourceModule()));
  EXPECT_TRUE(ConfirmClose(UnsavedSettings{true}, shell::ProgramResourceModule()));
  const std::string question =
      "Corvane Gatehouse|The Gateway information has not been saved.  Do you want to quit "
      "without saving?";
  // Each box is recorded as its caption, a bar, then its text.
  EXPECT_EQ(boxes.Shown(), (std::vector<std::string>{question, question}));
}

TEST(NextTabStopTest, SkipsWhatTabDoesNotStopAt) {
  const TabItem stop{true, true, true};
  const TabItem noStop{false, true, true};
  const TabItem disabled{true, false, true};
  const TabItem hidden{true, true, false};
  // Only indices 1 and 4 are enabled, visible tab stops; every other item must be skipped.
  const std::vector<TabItem> items{noStop, stop, disabled, hidden, stop, noStop};
  const struct {
    int from;
    bool backwards;
    bool wrap;
    int next;
  } rows[] = {
      {-1, false, false, 1}, {1, false, false, 4}, {4, false, false, -1}, {4, false, true, 1},
      {-1, true, false, 4},  {4, true, false, 1},  {1, true, false, -1},  {1, true, true, 4},
      {0, false, false, 1},  {5, true, false, 4},
  };
  // From -1, forward skips index 0 to reach 1 and backward reaches 4; past the last stop the
  // result is -1 unless wrap returns to the first.
  for (const auto& row : rows) {
    EXPECT_EQ(NextTabStop(items, row.from, row.backwards, row.wrap), row.next)
        << row.from << (row.backwards ? " back" : " forward") << (row.wrap ? " wrap" : "");
  }
  // A lone stop wraps onto itself, and a list without stops gives -1 even with wrap.
  EXPECT_EQ(NextTabStop({stop}, 0, false, true), 0);
  EXPECT_EQ(NextTabStop({noStop, disabled}, -1, false, true), -1);
  EXPECT_EQ(NextTabStop({}, -1, false, true), -1);
}

}  // namespace

}  // namespace gw::ui
