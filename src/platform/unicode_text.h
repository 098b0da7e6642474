// UTF-8 from Unicode code points and 16-bit text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::uint32_t codePoint, std::string& out);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

// 16-bit units as UTF-8: surrogate pairs are combined, a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

}  // namespace platform
