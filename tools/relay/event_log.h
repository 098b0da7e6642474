// The relay's log: one line per request and per notable event, whole lines only even when
// many connection threads write at once. Goes to stderr unless a sink is given (tests).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace gw::relay {

class EventLog {
 public:
  using Sink = std::function<void(std::string_view line)>;
  EventLog();  // writes to stderr
  explicit EventLog(Sink sink);

  void Line(std::string_view text);

 private:
  std::mutex mutex_;
  Sink sink_;
};

// A text from the wire made safe for a log line: control and non-ASCII bytes become '?'.
std::string Printable(std::string_view text);

}  // namespace gw::relay
