// Message boxes: the installed presenter and its answers, scripted answers, and the
// terminal presenter's output and reading of the answer.
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_message_boxes.h"

namespace gw::platform {
namespace {

using Answer = MessageBoxAnswer;
using Buttons = MessageBoxButtons;

// Every test ends with no presenter installed, so a presenter that holds references to a test's
// locals, as the one in GoesToTheInstalledPresenter does, cannot be called after they are gone.
class MessageBoxTest : public ::testing::Test {
 protected:
  ~MessageBoxTest() override { SetMessageBoxPresenter(nullptr); }
};

TEST_F(MessageBoxTest, GoesToTheInstalledPresenter) {
  std::vector<std::string> shown;
  SetMessageBoxPresenter([&](const char* caption, const char* text, Buttons buttons) {
    shown.push_back(std::string(caption) + "|" + text);
    // Answers No to a Yes/No box and Ok to any other, so each answer can be traced back to the
    // buttons asked for.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
  });
  EXPECT_EQ(ShowMessageBox("Gatewright", "Press OK to stop"), Answer::Ok);
  // Null caption and text reach the presenter as empty strings, which is why the second entry is
  // just "|".
  EXPECT_EQ(ShowMessageBox(nullptr, nullptr, Buttons::YesNo), Answer::No);
  EXPECT_EQ(shown, (std::vector<std::string>{"Gatewright|Press OK to stop", "|"}));
}

// The presenter always says Yes; a box without a Yes button turns that into its default, Ok for
// both OK and OK/Cancel, while Yes/No/Cancel keeps it.
TEST_F(MessageBoxTest, AnAnswerTheBoxDoesNotOfferIsItsDefault) {
  SetMessageBoxPresenter([](const char*, const char*, Buttons) { return Answer::Yes; });
  EXPECT_EQ(ShowMessageBox("c", "t", Buttons::OkCancel), Answer::Ok);
  EXPECT_EQ(ShowMessageBox("c", "t", Buttons::Ok), Answer::Ok);
  EXPECT_EQ(ShowMessageBox("c", "t", Buttons::YesNoCancel), Answer::Yes);
}

TEST_F(MessageBoxTest, ScriptedAnswersInOrderThenTheDefault) {
  // Queued answers are used one per box, in order; once they run out a box gets its default, here
  // Yes. Each box shown is recorded as caption|text.
  ScriptedMessageBoxes boxes;
  boxes.Answer(Answer::Cancel);
  boxes.Answer(Answer::No);
  EXPECT_EQ(ShowMessageBox("Close", "Save changes?", Buttons::OkCancel), Answer::Cancel);
  EXPECT_EQ(ShowMessageBox("Close", "Really?", Buttons::YesNo), Answer::No);
  EXPECT_EQ(ShowMessageBox("Close", "Once more?", Buttons::YesNoCancel), Answer::Yes);
  EXPECT_EQ(boxes.Shown(), (std::vector<std::string>{"Close|Save changes?", "Close|Really?",
                                                     "Close|Once more?"}));
}

TEST_F(MessageBoxTest, TerminalShowsTheBoxAndReadsTheAnswer) {
  struct Case {
    const char* label;
    Buttons buttons;
    std::string input;
    Answer answer;
    std::string choices;  // what follows the caption and text
    std::string left;     // what the box leaves unread
  };
  // Answers match a button's name or first letter in any case, with blanks and a carriage return
  // ignored; an empty line or end of input gives the box's default. Any other reply prints the
  // choices again: "maybe" and "cancel" are neither Yes nor No, so the Yes/No case asks three
  // times, takes "n" and leaves "rest". An OK box prints no choices and takes one line, whatever
  // it says.
  const std::vector<Case> cases = {
      {"OK: a line", Buttons::Ok, "\nnext line\n", Answer::Ok, "", "next line\n"},
      {"OK: any text", Buttons::Ok, "cancel\nrest", Answer::Ok, "", "rest"},
      {"OK: end of input", Buttons::Ok, "", Answer::Ok, "", ""},
      {"OK: last line without its end", Buttons::Ok, "ok", Answer::Ok, "", ""},
      {"OK/Cancel: the name", Buttons::OkCancel, "Cancel\nrest", Answer::Cancel,
       "OK / Cancel\n", "rest"},
      {"OK/Cancel: first letter, blanks", Buttons::OkCancel, "  c \r\n", Answer::Cancel,
       "OK / Cancel\n", ""},
      {"OK/Cancel: empty line is the default", Buttons::OkCancel, "\nno\n", Answer::Ok,
       "OK / Cancel\n", "no\n"},
      {"OK/Cancel: end of input is the default", Buttons::OkCancel, "", Answer::Ok,
       "OK / Cancel\n", ""},
      {"Yes/No: other case", Buttons::YesNo, "nO\n", Answer::No, "Yes / No\n", ""},
      {"Yes/No: asks again", Buttons::YesNo, "maybe\ncancel\nn\nrest", Answer::No,
       "Yes / No\nYes / No\nYes / No\n", "rest"},
      {"Yes/No/Cancel: asks again until input ends", Buttons::YesNoCancel, "x\n", Answer::Yes,
       "Yes / No / Cancel\nYes / No / Cancel\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream input(c.input);
    std::ostringstream output;
    EXPECT_EQ(TerminalMessageBoxPresenter(input, output)("Caption", "Line 1\nLine 2", c.buttons),
              c.answer);
    EXPECT_EQ(output.str(), "Caption\nLine 1\nLine 2\n" + c.choices);
    // What is left in the stream shows that each box reads no further than the line holding its
    // answer.
    const std::string left((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(left, c.left);
  }
}

// A box that only informs never holds a script: on the terminal presenter without a
// terminal on its input it is printed and nothing is read; at a terminal, or for any
// other box, the line is read as before.
TEST_F(MessageBoxTest, InformationDoesNotWaitWithoutATerminal) {
  struct Case {
    const char* label;
    bool information;
    bool terminal;
    std::string left;  // what the box leaves unread
  };
  const Case cases[] = {
      {"information, pipe", true, false, "line\n"},
      {"information, terminal", true, true, ""},
      {"box, pipe", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream input("line\n");
    std::ostringstream output;
    SetMessageBoxPresenter(TerminalMessageBoxPresenter(
        input, output, c.terminal ? +[] { return true; } : +[] { return false; }));
    if (c.information) {
      ShowInformation("Gatewright", "usage");
    } else {
      ShowMessageBox("Gatewright", "Test in progress.");
    }
    EXPECT_EQ(output.str(), c.information ? "Gatewright\nusage\n" : "Gatewright\nTest in progress.\n");
    const std::string left((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    // Only an information box over a pipe leaves "line\n" unread; the printed text is the same
    // whether or not a line is read.
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
}  // namespace gw::platform
