// Small text helpers of the HTTP client: white space, cut copies, letter-case-blind
// comparison (ASCII only, as the protocol's names are).
#pragma once

#include <cstddef>
#include <string>

bool IsWhiteSpace(char c);

// `text` without leading and trailing white space.
std::string TrimmedText(const char* text);

// Copies `text` into `out` of `size` bytes, cut to size - 1 characters, NUL-terminated.
void CopyCut(char* out, std::size_t size, const char* text);

bool EqualsNoCase(const char* a, const char* b);

// True when `text` begins with `prefix`, letter case ignored.
bool StartsWithNoCase(const char* text, const char* prefix);

// The first place of `needle` in `text`, letter case ignored, or null.
const char* FindNoCase(const char* text, const char* needle);
