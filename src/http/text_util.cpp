/*
 * ASCII-only text helpers for trimming, bounded copying and case-blind comparison and search.
 * FindNoCase builds on StartsWithNoCase.
 */
#include "http/text_util.h"

#include <algorithm>
#include <cstring>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string TrimmedText(const char* text) {
  while (IsWhiteSpace(*text)) ++text;
  std::size_t length = std::strlen(text);
  while (length > 0 && IsWhiteSpace(text[length - 1])) --length;
  return std::string(text, length);
}

void CopyCut(char* out, std::size_t size, const char* text) {
  // `size` must be at least 1. For example, size 4 and "hello" copy "hel" and its NUL.
  const std::size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

bool EqualsNoCase(const char* a, const char* b) {
  for (; *a != '\0' && LowerAscii(*a) == LowerAscii(*b); ++a, ++b) {
  }
  // The loop stops at a's NUL or at the first mismatch, so this also checks that b ends there:
  // "ab" against "abc" compares '\0' with 'c' and gives false.
  return LowerAscii(*a) == LowerAscii(*b);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    // A text shorter than the prefix fails at its NUL, which never equals a prefix letter.
    if (LowerAscii(*text) != LowerAscii(*prefix)) return false;
  }
  return true;
}

const char* FindNoCase(const char* text, const char* needle) {
  if (*needle == '\0') return text;
  // Jumps from one place of the needle's first letter (in either case) to the next.
  const char first[3] = {LowerAscii(*needle), UpperAscii(*needle), '\0'};
  for (text = std::strpbrk(text, first); text != nullptr; text = std::strpbrk(text + 1, first)) {
    // strpbrk has already matched the first letter, so only the rest is compared.
    if (StartsWithNoCase(text + 1, needle + 1)) return text;
  }
  return nullptr;
}
