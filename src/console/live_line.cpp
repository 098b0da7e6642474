// The progress line on a terminal.
#include "console/live_line.h"

#include <cstring>
#include <utility>

#include "platform/environment.h"
#include "platform/terminal.h"

namespace gw::console {

namespace {

// Carriage return to the line's start, and "erase to the end of the line" (ECMA-48 EL).
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseRest = "\x1b[K";

bool DumbTerminal() {
  char term[64] = {};
  // When TERM is unset, GetEnvironmentText fails and the terminal counts as one that can rewrite
  // the line in place.
  return platform::GetEnvironmentText("TERM", term, sizeof term) && std::strcmp(term, "dumb") == 0;
}

}  // namespace

LiveLine::LiveLine() : plainLines_(DumbTerminal()) {
  // Otherwise write_ stays empty, so Enabled is false and both Show and End do nothing.
  if (platform::IsTerminal(platform::StandardStream::Error)) {
    write_ = [](std::string_view bytes) {
      platform::WriteToStream(platform::StandardStream::Error, bytes);
    };
  }
}

LiveLine::LiveLine(Writer write, bool plainLines)
    : write_(std::move(write)), plainLines_(plainLines) {}

LiveLine::~LiveLine() { End(); }

void LiveLine::Show(std::string_view text) {
  if (!write_) return;
  if (plainLines_) {
    // A plain line leaves shown_ false, so End adds no extra line feed after it.
    std::string line(text);
    line += '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    write_(line);
    return;
  }
  std::string bytes(kLineStart);
  bytes += text;
  bytes += kEraseRest;
  // Only the write is under the lock, so calls from different threads reach write_ one at a time.
  std::lock_guard<std::mutex> lock(mutex_);
  write_(bytes);
  shown_ = true;
}

void LiveLine::End() {
  std::lock_guard<std::mutex> lock(mutex_);
  // shown_ is read under the same lock that Show sets it under.
  if (!write_ || !shown_) return;
  write_("\n");
  shown_ = false;
}

}  // namespace gw::console
