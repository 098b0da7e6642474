// One line of progress on a terminal, rewritten in place, as long commands show what they
// are doing. Only for a person watching: nothing of it goes to the trace log.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace gw::console {

class LiveLine {
 public:
  // Where the line's bytes go.
  using Writer = std::function<void(std::string_view bytes)>;

  // Standard error when it is a terminal; nothing at all otherwise. A terminal that
  // cannot move its cursor (TERM=dumb) gets plain lines, one per Show.
  LiveLine();
  // The given writer (tests); `plainLines` as for TERM=dumb.
  explicit LiveLine(Writer write, bool plainLines = false);
  // A shown line is ended, so that what follows starts on a line of its own.
  ~LiveLine();
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  // False when the line goes nowhere; callers then need not work out its text.
  bool Enabled() const { return static_cast<bool>(write_); }
  // Replaces the line's text: back to its start, the text, the rest of the old text erased
  // (with plain lines: the text and a line end). Callable from any thread.
  void Show(std::string_view text);
  // Ends a shown line with a line feed; the next Show starts a new one.
  void End();

 private:
  std::mutex mutex_;
  Writer write_;
  bool plainLines_ = false;
  bool shown_ = false;
};

}  // namespace gw::console
