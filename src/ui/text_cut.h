// Copies of UTF-8 text into the fixed-size buffers that dialogs read into, cut where a
// character begins.
#pragma once

#include <cstring>
#include <string_view>

// Copies `text` into `buffer` of `size` bytes, cut at size - 1 bytes without splitting a
// UTF-8 character, and NUL-terminated; returns the bytes copied (0 when `size` is 0).
inline int CopyCutAtCharacter(char* buffer, int size, std::string_view text) {
  if (buffer == nullptr || size <= 0) return 0;
  std::size_t length = text.size();
  if (length > static_cast<std::size_t>(size - 1)) {
    length = static_cast<std::size_t>(size - 1);
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}
