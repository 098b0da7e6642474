// Bounded text: copies cut at a fixed-size buffer, white space of the C locale, and
// comparison and search that fold ASCII letters only, as the system compares names
// (headers, elements, keys, tags).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gw::platform {

// Copies `text` into `out` of `size` bytes, cut to size - 1 bytes and NUL-terminated (a
// null `text` copies as empty). True when it fit uncut; false, and nothing written, when
// `size` is 0.
bool CopyBounded(char* out, std::size_t size, std::string_view text);
inline bool CopyBounded(char* out, std::size_t size, const char* text) {
  return CopyBounded(out, size, std::string_view(text != nullptr ? text : ""));
}
template <std::size_t N>
bool CopyBounded(char (&out)[N], std::string_view text) {
  return CopyBounded(out, N, text);
}
template <std::size_t N>
bool CopyBounded(char (&out)[N], const char* text) {
  return CopyBounded(out, N, text);
}

// Space, tab, line feed, vertical tab, form feed and carriage return (9 to 13).
constexpr bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `text` without leading and trailing white space.
std::string TrimmedText(std::string_view text);

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `text` begins with `prefix`, letter case ignored.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Inline: most comparisons end at the sizes, and that test should cost no call.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The first place of `needle` in `text` at or after `from`, letter case ignored, or npos.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// Takes the next line off `rest` as fgets reads one into a buffer of `size` bytes: up to
// and including the next '\n', but at most size - 1 bytes. False when `rest` is empty.
bool TakeLine(std::string_view& rest, std::size_t size, std::string& line);
// The same, the line viewed where it lies in `rest`'s text.
bool TakeLine(std::string_view& rest, std::size_t size, std::string_view& line);

}  // namespace gw::platform
