// Scripted message boxes: while one lives, every box is recorded and answered with the
// answers the test queued, in order; a box with none left takes its default answer.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/message_box.h"

class ScriptedMessageBoxes {
 public:
  ScriptedMessageBoxes();
  // Restores the terminal presenter.
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  // The next box not yet answered answers `answer`.
  void Answer(gw::platform::MessageBoxAnswer answer);
  // Runs inside every box before it answers, as a user who waits before pressing a button.
  void BeforeAnswering(std::function<void()> wait);
  // Every box shown so far, as "caption|text".
  std::vector<std::string> Shown() const;

 private:
  gw::platform::MessageBoxAnswer Present(const char* caption, const char* text,
                                         gw::platform::MessageBoxButtons buttons);

  mutable std::mutex lock_;
  std::deque<gw::platform::MessageBoxAnswer> answers_;
  std::function<void()> wait_;
  std::vector<std::string> shown_;
};
