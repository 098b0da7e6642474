// Records the diagnostic events a session raises, one readable line per event:
// "<level> <identifier>[ <name>=<value>]...", parameters in the order they were passed.
#pragma once

#include <string>
#include <vector>

#include "http/http_session.h"

namespace gw::http {

class EventRecorder {
 public:
  // Installs itself as the session's callback.
  explicit EventRecorder(CHTTPBase& session);

  static void Record(void* context, int level, const char* identifier, int reserved,
                     va_list parameters);

  const std::vector<std::string>& Lines() const { return lines_; }
  // Only the level-1 (error) lines.
  std::vector<std::string> Errors() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace gw::http
