// The message box presenter of a Linux program that installed none: the terminal. Linux
// has no message box of its own.
#include "platform/message_box.h"

#include <iostream>

namespace gw::platform {

MessageBoxPresenter SystemMessageBoxPresenter() {
  return TerminalMessageBoxPresenter(std::cin, std::cout);
}

bool ShowSystemMessageBox(const char*, const char*, MessageBoxButtons, MessageBoxAnswer&) {
  return false;
}

}  // namespace gw::platform
