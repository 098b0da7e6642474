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

UINT ButtonsOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::OkCancel:
      return MB_OKCANCEL;
    case MessageBoxButtons::YesNo:
      return MB_YESNO;
    case MessageBoxButtons::YesNoCancel:
      return MB_YESNOCANCEL;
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
    default:  // the box could not be shown
      return DefaultAnswer(buttons);
  }
}

}  // namespace

MessageBoxPresenter SystemMessageBoxPresenter() {
  if (StartedFromCommandLine()) return TerminalMessageBoxPresenter(std::cin, std::cout);
  return [](const char* caption, const char* text, MessageBoxButtons buttons) {
    const int chosen = g_systemCalls.MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                                                 ButtonsOf(buttons));
    return AnswerOf(chosen, buttons);
  };
}

}  // namespace gw::platform
