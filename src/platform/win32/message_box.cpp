// The message box presenter of a Windows program that installed none: the terminal when
// the program was started from a command line or a script, else MessageBoxW.
#include "platform/message_box.h"

#include <iostream>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

// A console of its own, or standard input from a file or pipe: someone reads and types
// at a terminal or a script feeds it.
bool StartedFromCommandLine() {
  if (g_systemCalls.GetConsoleWindow() != nullptr) return true;
  HANDLE input = g_systemCalls.GetStdHandle(STD_INPUT_HANDLE);
  return input != nullptr && input != INVALID_HANDLE_VALUE &&
         g_systemCalls.GetFileType(input) != FILE_TYPE_UNKNOWN;
}

// The buttons, and the exclamation icon on a box that asks.
UINT StyleOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::OkCancel:
      return MB_OKCANCEL | MB_ICONEXCLAMATION;
    case MessageBoxButtons::YesNo:
      return MB_YESNO | MB_ICONEXCLAMATION;
    case MessageBoxButtons::YesNoCancel:
      return MB_YESNOCANCEL | MB_ICONEXCLAMATION;
    case MessageBoxButtons::Ok:
      break;
  }
  return MB_OK;
}

MessageBoxAnswer AnswerOf(int chosen, MessageBoxButtons buttons) {
  switch (chosen) {
    case IDOK:
      return MessageBoxAnswer::Ok;
    case IDCANCEL:
      return MessageBoxAnswer::Cancel;
    case IDYES:
      return MessageBoxAnswer::Yes;
    case IDNO:
      return MessageBoxAnswer::No;
    default:
      return DefaultAnswer(buttons);
  }
}

}  // namespace

MessageBoxPresenter SystemMessageBoxPresenter() {
  if (StartedFromCommandLine()) return TerminalMessageBoxPresenter(std::cin, std::cout);
  return [](const char* caption, const char* text, MessageBoxButtons buttons) {
    MessageBoxAnswer answer = DefaultAnswer(buttons);
    ShowSystemMessageBox(caption, text, buttons, answer);
    return answer;
  };
}

bool ShowSystemMessageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                          MessageBoxAnswer& answer) {
  const int chosen = g_systemCalls.MessageBoxW(nullptr, Wide(text != nullptr ? text : "").c_str(),
                                               Wide(caption != nullptr ? caption : "").c_str(),
                                               StyleOf(buttons) | MB_SETFOREGROUND);
  if (chosen <= 0) return false;  // no desktop to show it on (Wine: -1)
  answer = AnswerOf(chosen, buttons);
  return true;
}

}  // namespace gw::platform
