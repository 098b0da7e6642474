// Message boxes shown by the system (MessageBoxW).
#include "ui/win32/message_box.h"

#include <iostream>

#include "ui/win32/windows_api.h"

namespace {

using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

// Boxes that ask (OK/Cancel, Yes/No, Yes/No/Cancel) get the exclamation icon and a plain OK box
// gets none; the final return covers a value outside the four listed cases.
UINT StyleOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return MB_OK;
    case MessageBoxButtons::OkCancel:
      return MB_OKCANCEL | MB_ICONEXCLAMATION;
    case MessageBoxButtons::YesNo:
      return MB_YESNO | MB_ICONEXCLAMATION;
    case MessageBoxButtons::YesNoCancel:
      return MB_YESNOCANCEL | MB_ICONEXCLAMATION;
  }
  return MB_OK;
}

// Any button id other than the four mapped here gets the answer platform::DefaultAnswer gives for
// this set of buttons.
MessageBoxAnswer AnswerOf(int button, MessageBoxButtons buttons) {
  switch (button) {
    case IDOK:
      return MessageBoxAnswer::Ok;
    case IDCANCEL:
      return MessageBoxAnswer::Cancel;
    case IDYES:
      return MessageBoxAnswer::Yes;
    case IDNO:
      return MessageBoxAnswer::No;
    default:
      return platform::DefaultAnswer(buttons);
  }
}

}  // namespace

platform::MessageBoxPresenter SystemBoxPresenter() {
  return [](const char* caption, const char* text, MessageBoxButtons buttons) {
    const int button = MessageBoxW(nullptr, WideText(text).c_str(), WideText(caption).c_str(),
                                   StyleOf(buttons) | MB_SETFOREGROUND);
    // MessageBoxW returns 0 when it could not show the box, so the question is asked on the
    // terminal instead; that presenter is built once, on the first failure, and then reused.
    if (button == 0) {
      static const platform::MessageBoxPresenter terminal =
          platform::TerminalMessageBoxPresenter(std::cin, std::cout);
      return terminal(caption, text, buttons);
    }
    return AnswerOf(button, buttons);
  };
}
