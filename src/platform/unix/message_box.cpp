// The message box presenter of a Linux program that installed none: the terminal.
#include "platform/message_box.h"

#include <iostream>

namespace gw::platform {

MessageBoxPresenter SystemMessageBoxPresenter() {
  return TerminalMessageBoxPresenter(std::cin, std::cout);
}

}  // namespace gw::platform
