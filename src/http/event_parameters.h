// Helpers for the parameters of the client's diagnostic events, and the raising of a
// listed event with its listed parameter names.
#pragma once

#include <cstddef>

#include "http/http_event_list.h"
#include "http/http_session.h"

namespace gw::http {

// Ends the name/value list of a RaiseEvent call. Of the null pointer's own type, so that
// the compiler takes it as the list's end when it checks the call.
inline constexpr std::nullptr_t kEndOfParameters = nullptr;

// A number as event parameter text: signed decimal in a 32-byte buffer.
struct DecimalText {
  explicit DecimalText(long value);
  const char* c_str() const { return text; }
  char text[32];
};

// Raises `event` of the list with its level and identifier, pairing each value with the
// listed parameter name of its place; the compiler refuses a value count that differs
// from the list.
template <HttpEvent event, typename... Values>
void RaiseHttpEvent(CHTTPBase* session, Values... values) {
  constexpr HttpEventEntry entry = HttpEventOf(event);
  constexpr int count = entry.ParameterCount();
  static_assert(sizeof...(Values) == count, "the values of an event are its listed parameters");
  const char* const texts[] = {values..., nullptr};
  if constexpr (count == 0) {
    RaiseEvent(session, entry.level, entry.identifier, 0, kEndOfParameters);
  } else if constexpr (count == 1) {
    RaiseEvent(session, entry.level, entry.identifier, 0, entry.parameters[0], texts[0],
               kEndOfParameters);
  } else if constexpr (count == 2) {
    RaiseEvent(session, entry.level, entry.identifier, 0, entry.parameters[0], texts[0],
               entry.parameters[1], texts[1], kEndOfParameters);
  } else {
    RaiseEvent(session, entry.level, entry.identifier, 0, entry.parameters[0], texts[0],
               entry.parameters[1], texts[1], entry.parameters[2], texts[2], kEndOfParameters);
  }
}

}  // namespace gw::http
