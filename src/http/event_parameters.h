// Helpers for the parameters of the client's diagnostic events.
#pragma once

// Ends the name/value list of a RaiseEvent call.
inline constexpr const char* kEndOfParameters = nullptr;

// A number as event parameter text: signed decimal in a 32-byte buffer.
struct DecimalText {
  explicit DecimalText(long value);
  const char* c_str() const { return text; }
  char text[32];
};
