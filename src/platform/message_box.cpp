// Message boxes: the presenter seam and the terminal presenter, the same on both systems.
#include "platform/message_box.h"

#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/text.h"

namespace gw::platform {
namespace {

// Guards only g_presenter; ShowMessageBox copies the presenter under it and lets go before
// showing, so SetMessageBoxPresenter never waits for a box the user has not answered yet.
std::mutex g_presenterLock;
MessageBoxPresenter g_presenter;  // empty: the system's

// One box at a time, as a user answers one box at a time; also keeps two threads from
// reading each other's answer line.
std::mutex g_showLock;

// Set while ShowInformation shows its box on this thread.
thread_local bool t_informing = false;

bool StandardInputIsTerminal() { return IsTerminal(StandardStream::Input); }

// The first entry is the default answer, since DefaultAnswer takes front(); Ok, and any value the
// switch does not list, falls through to a box of OK alone.
std::vector<MessageBoxAnswer> Offered(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::OkCancel:
      return {MessageBoxAnswer::Ok, MessageBoxAnswer::Cancel};
    case MessageBoxButtons::YesNo:
      return {MessageBoxAnswer::Yes, MessageBoxAnswer::No};
    case MessageBoxButtons::YesNoCancel:
      return {MessageBoxAnswer::Yes, MessageBoxAnswer::No, MessageBoxAnswer::Cancel};
    case MessageBoxButtons::Ok:
      break;
  }
  return {MessageBoxAnswer::Ok};
}

const char* ButtonName(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::Cancel:
      return "Cancel";
    case MessageBoxAnswer::Yes:
      return "Yes";
    case MessageBoxAnswer::No:
      return "No";
    case MessageBoxAnswer::Ok:
      break;
  }
  return "OK";
}

std::string ChoiceLine(const std::vector<MessageBoxAnswer>& offered) {
  std::string line;
  for (MessageBoxAnswer answer : offered) {
    if (!line.empty()) line += " / ";
    line += ButtonName(answer);
  }
  return line;
}

// The button a typed line names; false when it names none of `offered`.
bool ParseAnswer(std::string line, const std::vector<MessageBoxAnswer>& offered,
                 MessageBoxAnswer* answer) {
  // Trailing '\r' goes with the blanks, so a line typed on a CRLF stream still matches; e.g. "
  // n\r" becomes "n", which picks No in a YesNo box.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.pop_back();
  }
  line.erase(0, line.find_first_not_of(" \t"));
  for (MessageBoxAnswer candidate : offered) {
    const char* name = ButtonName(candidate);
    // A single character matches a button by its first letter; the offered buttons are tried in
    // order and the first match wins, e.g. "c" chooses Cancel in a YesNoCancel box.
    if (EqualsNoCase(line.c_str(), name) ||
        (line.size() == 1 && EqualsNoCase(line.c_str(), std::string(1, name[0]).c_str()))) {
      *answer = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons) { return Offered(buttons).front(); }

MessageBoxPresenter TerminalMessageBoxPresenter(std::istream& input, std::ostream& output,
                                                bool (*inputIsTerminal)()) {
  if (inputIsTerminal == nullptr) inputIsTerminal = &StandardInputIsTerminal;
  return [&input, &output, inputIsTerminal](const char* caption, const char* text,
                                            MessageBoxButtons buttons) {
    const std::vector<MessageBoxAnswer> offered = Offered(buttons);
    output << caption << '\n' << text << '\n';
    if (offered.size() > 1) output << ChoiceLine(offered) << '\n';
    output.flush();
    // t_informing is per thread and the presenter runs on the caller's thread, so only a box from
    // ShowInformation ends here, after its text was printed, without touching the input.
    if (t_informing && !inputIsTerminal()) return DefaultAnswer(buttons);
    for (;;) {
      std::string line;
      // An OK box consumes one line but ignores what it says; end of input returns the default, so
      // a closed stream cannot loop forever.
      if (!std::getline(input, line) || offered.size() == 1) return DefaultAnswer(buttons);
      MessageBoxAnswer answer = DefaultAnswer(buttons);
      const bool blank = line.find_first_not_of(" \t\r") == std::string::npos;
      // answer starts as the default, so a blank line returns it without parsing.
      if (blank || ParseAnswer(line, offered, &answer)) return answer;
      // Anything unrecognised prints the choice line again and reads another line.
      output << ChoiceLine(offered) << '\n';
      output.flush();
    }
  };
}

MessageBoxAnswer ShowMessageBox(const char* caption, const char* text, MessageBoxButtons buttons) {
  MessageBoxPresenter presenter;
  {
    const std::lock_guard<std::mutex> guard(g_presenterLock);
    presenter = g_presenter ? g_presenter : SystemMessageBoxPresenter();
  }
  const std::lock_guard<std::mutex> one(g_showLock);
  const MessageBoxAnswer answer =
      presenter(caption != nullptr ? caption : "", text != nullptr ? text : "", buttons);
  // A custom presenter may return a button the box does not offer; it is replaced by the first
  // offered one, e.g. No from an OkCancel box gives Ok.
  for (MessageBoxAnswer offered : Offered(buttons)) {
    if (answer == offered) return answer;
  }
  return DefaultAnswer(buttons);
}

void ShowInformation(const char* caption, const char* text) {
  t_informing = true;
  ShowMessageBox(caption, text);
  t_informing = false;
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  const std::lock_guard<std::mutex> guard(g_presenterLock);
  g_presenter = std::move(presenter);
}

}  // namespace gw::platform
