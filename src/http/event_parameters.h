// Helpers for the parameters of the client's diagnostic events.
#pragma once

#include <cstddef>

// Ends the name/value list of a RaiseEvent call. Of the null pointer's own type, so that
// the compiler takes it as the list's end when it checks the call.
inline constexpr std::nullptr_t kEndOfParameters = nullptr;

// A number as event parameter text: signed decimal in a 32-byte buffer.
struct DecimalText {
  explicit DecimalText(long value);
  const char* c_str() const { return text; }
  char text[32];
};
