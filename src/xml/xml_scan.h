// Scanning the parser's copy of the text: byte classes, searches and name comparison. The
// copy ends in kTextPadding zero bytes, so that the searches may read a whole word or
// vector at any position before its end without looking where it ends.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"

namespace gw::xml::xml_scan {

inline constexpr std::size_t kTextPadding = 16;

// Classes of bytes as tables: the scans test every byte.
struct ByteClasses {
  bool isSpace[256] = {};  // the white space of the default locale
  // White space, or a byte that ends or disturbs a plain tag name; also the NUL that
  // follows the text, so that a scan stops at the text's end without counting.
  bool endsName[256] = {};
  bool endsAttributeName[256] = {};  // white space or "="
  constexpr ByteClasses() {
    for (int c = 0; c < 256; ++c) {
      isSpace[c] = platform::IsWhiteSpace(static_cast<char>(c));
      endsName[c] = isSpace[c] || c == '>' || c == '/' || c == '<' || c == '\0';
      endsAttributeName[c] = isSpace[c] || c == '=';
    }
  }
};
inline constexpr ByteClasses kBytes;

inline bool IsSpace(char c) { return kBytes.isSpace[static_cast<unsigned char>(c)]; }

inline const char* SkipSpace(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p;
}

inline const char* SkipToSpace(const char* p, const char* end) {
  while (p < end && !IsSpace(*p)) ++p;
  return p;
}

// The first `what` in [from, end), or null. Most runs searched are short (the indentation
// between tags, a value): a few vectors or words find the byte there sooner than a call;
// longer runs go to memchr.
inline const char* FindByte(const char* from, const char* end, char what) {
  const char* const shortEnd = end - from > 64 ? from + 64 : end;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(what);
  for (; from < shortEnd; from += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern)));
    if (found != 0) {
      const char* at = from + std::countr_zero(found);
      return at < end ? at : nullptr;
    }
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(what);
    for (; from < shortEnd; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, from, sizeof word);
      word ^= pattern;  // the byte sought becomes zero
      // The lowest high bit set marks the first zero byte (borrows only run upwards).
      const std::uint64_t zeros = (word - kOnes) & ~word & kHighBits;
      if (zeros != 0) {
        const char* at = from + (std::countr_zero(zeros) >> 3);
        return at < end ? at : nullptr;
      }
    }
  }
  for (; from < shortEnd; ++from) {
    if (*from == what) return from;
  }
#endif
  if (from >= end) return nullptr;
  return static_cast<const char*>(std::memchr(from, what, static_cast<std::size_t>(end - from)));
}

// The first byte from `p` on that ends a plain tag name (see endsName); the NUL after the
// text stops the scan at the latest.
inline const char* FindNameEnd(const char* p) {
#if defined(__SSE2__)
  const __m128i controlsAndSpace = _mm_set1_epi8(0x20);
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i lt = _mm_set1_epi8('<');
  for (;; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Candidates: the bytes up to 0x20 (white space, the NUL, other controls) and the
    // three markup bytes; the table decides.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(chunk, controlsAndSpace), chunk);
    const __m128i markup = _mm_or_si128(_mm_cmpeq_epi8(chunk, gt),
                                        _mm_or_si128(_mm_cmpeq_epi8(chunk, slash), _mm_cmpeq_epi8(chunk, lt)));
    for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, markup)));
         found != 0; found &= found - 1) {
      const char* at = p + std::countr_zero(found);
      if (kBytes.endsName[static_cast<unsigned char>(*at)]) return at;
    }
  }
#else
  while (!kBytes.endsName[static_cast<unsigned char>(*p)]) ++p;
  return p;
#endif
}

// Names usually match in their letter case as written; only a mismatch needs folding.
// Both lie in the padded copy.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() <= 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data(), sizeof x);
    std::memcpy(&y, b.data(), sizeof y);
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t mask =
          a.size() == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * a.size())) - 1;
      if (((x ^ y) & mask) == 0) return true;
      return platform::EqualsNoCase(a, b);
    }
  }
  return std::memcmp(a.data(), b.data(), a.size()) == 0 || platform::EqualsNoCase(a, b);
}

}  // namespace gw::xml::xml_scan
