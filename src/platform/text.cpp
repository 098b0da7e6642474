// Bounded copies and ASCII-case-blind comparison and search.
#include "platform/text.h"

#include <cstring>

namespace platform {

bool CopyBounded(char* out, std::size_t size, std::string_view text) {
  if (out == nullptr || size == 0) return false;
  const std::size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  return length == text.size();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

const char* FindNoCase(const char* text, const char* needle) {
  if (*needle == '\0') return text;
  const char lower = LowerAscii(*needle);
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
  // Jumps from one place of the needle's first letter (in either case) to the next.
  const char first[3] = {lower, upper, '\0'};
  for (text = std::strpbrk(text, first); text != nullptr; text = std::strpbrk(text + 1, first)) {
    const char* t = text + 1;
    const char* n = needle + 1;
    while (*n != '\0' && LowerAscii(*t) == LowerAscii(*n)) ++t, ++n;
    if (*n == '\0') return text;
  }
  return nullptr;
}

}  // namespace platform
