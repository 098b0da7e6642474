// The relay's log of requests and events.
#include "event_log.h"

#include <cstdio>

namespace gw::relay {

EventLog::EventLog()
    : sink_([](std::string_view line) {
        // One write a line: stderr is unbuffered, so the line end would be a second one.
        std::string text;
        text.reserve(line.size() + 1);
        text.append(line).push_back('\n');
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
      }) {}

EventLog::EventLog(Sink sink) : sink_(std::move(sink)) {}

void EventLog::Line(std::string_view text) {
  std::lock_guard lock(mutex_);
  sink_(text);
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) c = '?';
  }
  return out;
}

}  // namespace gw::relay
