// UTF-8 from Unicode code points and 16-bit text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw::platform {

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::uint32_t codePoint, std::string& out);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The length of the longest beginning of `text` of at most `maxBytes` bytes that ends where a
// UTF-8 character ends, so that a cut never leaves half a character.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// Copies `text` into `buffer` of `size` bytes, cut at size - 1 bytes where a character
// ends, and NUL-terminated; returns the bytes copied (0, nothing written, when `size` is 0).
std::size_t CopyCutAtCharacter(char* buffer, std::size_t size, std::string_view text);

// 16-bit units as UTF-8: surrogate pairs are combined, a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

}  // namespace gw::platform
