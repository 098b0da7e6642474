// Scripted message boxes for tests: recorded, answered from a queue.
#include "support/scripted_message_boxes.h"

// The presenter lambda holds `this`, which is why the destructor must clear the presenter before
// the object goes.
ScriptedMessageBoxes::ScriptedMessageBoxes() {
  gw::platform::SetMessageBoxPresenter(
      [this](const char* caption, const char* text, gw::platform::MessageBoxButtons buttons) {
        return Present(caption, text, buttons);
      });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { gw::platform::SetMessageBoxPresenter({}); }

void ScriptedMessageBoxes::Answer(gw::platform::MessageBoxAnswer answer) {
  const std::lock_guard<std::mutex> guard(lock_);
  answers_.push_back(answer);
}

void ScriptedMessageBoxes::BeforeAnswering(std::function<void()> wait) {
  const std::lock_guard<std::mutex> guard(lock_);
  wait_ = std::move(wait);
}

std::vector<std::string> ScriptedMessageBoxes::Shown() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return shown_;
}

// The callback is copied and the answer taken off the queue under the lock, and the callback runs
// only after the lock is released. A callback that calls Answer, Shown or BeforeAnswering
// therefore does not block on lock_. With the queue empty, the box gets DefaultAnswer(buttons).
gw::platform::MessageBoxAnswer ScriptedMessageBoxes::Present(
    const char* caption, const char* text, gw::platform::MessageBoxButtons buttons) {
  std::function<void()> wait;
  gw::platform::MessageBoxAnswer answer = gw::platform::DefaultAnswer(buttons);
  {
    const std::lock_guard<std::mutex> guard(lock_);
    shown_.push_back(std::string(caption) + "|" + text);
    wait = wait_;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
  }
  if (wait) wait();
  return answer;
}
