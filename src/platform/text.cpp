// Bounded copies, trimming, and ASCII-case-blind comparison and search.
#include "platform/text.h"

#include <cstring>

namespace gw::platform {

bool CopyBounded(char* out, std::size_t size, std::string_view text) {
  if (out == nullptr || size == 0) return false;
  const std::size_t length = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  return length == text.size();
}

std::string TrimmedText(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // Names compared mostly come in the same letter case (a header name, a tag): one memcmp
  // settles those.
  if (std::memcmp(text.data(), prefix.data(), prefix.size()) == 0) return true;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
  }
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size() || needle.size() > text.size() - from) return std::string_view::npos;
  if (needle.empty()) return from;
  const char first = LowerAscii(needle.front());
  const bool letter = first >= 'a' && first <= 'z';
  const std::string_view rest = needle.substr(1);
  const std::size_t last = text.size() - needle.size();  // where a match starts at the latest
  for (std::size_t i = from; i <= last; ++i) {
    if (!letter) {
      // A first byte with no other case is found by memchr, many times faster than a
      // loop a byte at a time (answers are searched for a tag that begins with '<').
      const void* hit = std::memchr(text.data() + i, first, last - i + 1);
      if (hit == nullptr) return std::string_view::npos;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    } else if (LowerAscii(text[i]) != first) {
      continue;
    }
    // The second byte settles most candidates (a tag's name after its '<') at once.
    if (!rest.empty() && LowerAscii(text[i + 1]) != LowerAscii(rest.front())) continue;
    if (StartsWithNoCase(text.substr(i + 1), rest)) return i;
  }
  return std::string_view::npos;
}

bool TakeLine(std::string_view& rest, std::size_t size, std::string_view& line) {
  if (rest.empty() || size < 2) return false;
  // Only the piece that fits is searched: a long line is taken in many pieces.
  const std::string_view piece = rest.substr(0, size - 1);
  const std::size_t end = piece.find('\n');
  line = piece.substr(0, end == std::string_view::npos ? piece.size() : end + 1);
  rest.remove_prefix(line.size());
  return true;
}

bool TakeLine(std::string_view& rest, std::size_t size, std::string& line) {
  std::string_view taken;
  if (!TakeLine(rest, size, taken)) return false;
  line.assign(taken);
  return true;
}

}  // namespace gw::platform
