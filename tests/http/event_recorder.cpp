// Records a session's diagnostic events as readable lines.
#include "event_recorder.h"

namespace gw::http {

EventRecorder::EventRecorder(CHTTPBase& session) { session.SetEventCallback(&Record, this); }

// Parameters arrive as name/value pairs closed by a null name, and each pair is appended in the
// order passed. A null value prints as "(null)". A nonzero reserved argument is shown before the
// pairs.
void EventRecorder::Record(void* context, int level, const char* identifier, int reserved,
                           va_list parameters) {
  std::string line = std::to_string(level) + " " + identifier;
  if (reserved != 0) line += " reserved=" + std::to_string(reserved);
  for (;;) {
    const char* name = va_arg(parameters, const char*);
    if (name == nullptr) break;
    const char* value = va_arg(parameters, const char*);
    line += std::string(" ") + name + "=" + (value != nullptr ? value : "(null)");
  }
  // context is the recorder the constructor handed to SetEventCallback.
  static_cast<EventRecorder*>(context)->lines_.push_back(line);
}

std::vector<std::string> EventRecorder::Errors() const {
  std::vector<std::string> errors;
  for (const std::string& line : lines_) {
    // The prefix "1 " includes its space, so level 1 matches but a level such as 10 does not.
    if (line.rfind("1 ", 0) == 0) errors.push_back(line);
  }
  return errors;
}

}  // namespace gw::http
