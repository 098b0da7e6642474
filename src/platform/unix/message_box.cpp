#include "platform/message_box.h"

#include <iostream>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::mutex g_presenterLock;
MessageBoxPresenter g_presenter;  // empty: the terminal

// One box at a time, as a user answers one box at a time; also keeps two threads from
// reading each other's answer line.
std::mutex g_showLock;

}  // namespace

MessageBoxPresenter TerminalMessageBoxPresenter(std::istream& input, std::ostream& output) {
  return [&input, &output](const char* caption, const char* text) {
    output << caption << '\n' << text << '\n';
    output.flush();
    std::string answer;
    std::getline(input, answer);
  };
}

void ShowMessageBox(const char* caption, const char* text) {
  MessageBoxPresenter presenter;
  {
    const std::lock_guard<std::mutex> guard(g_presenterLock);
    presenter = g_presenter ? g_presenter : TerminalMessageBoxPresenter(std::cin, std::cout);
  }
  const std::lock_guard<std::mutex> one(g_showLock);
  presenter(caption != nullptr ? caption : "", text != nullptr ? text : "");
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  const std::lock_guard<std::mutex> guard(g_presenterLock);
  g_presenter = std::move(presenter);
}

}  // namespace platform
