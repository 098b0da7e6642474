// XmlEncode, XmlDecode, the check of XML character data, and Utf8ToWide.
#include "xml/xml_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace gw::xml {

namespace {

// Upper-case digits for the references: byte 0xE9 becomes "&#xE9;", the six bytes the size pass
// counts for it.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The replacement of one byte, or an empty view when it is copied as it is. CR is handled
// by the caller (it also swallows a following LF).
std::string_view EntityFor(unsigned char c, bool textMode) {
  // In text mode TAB and LF are copied; in attribute mode they become references, because an XML
  // reader turns a literal TAB or LF in an attribute value into a space.
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\t': return textMode ? std::string_view() : "&#x9;";
    case '\n': return textMode ? std::string_view() : "&#xA;";
    default: return {};
  }
}

// Called only for bytes that are not CR and that EntityFor leaves alone. Bytes from 0x80 up are
// copied as they are unless XML_ENCODE_HIGH_BYTES is set.
bool NeedsCharacterReference(unsigned char c, unsigned flags) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
         (c >= 0x80 && (flags & XML_ENCODE_HIGH_BYTES) != 0);
}

// Reads a number the way strtol does, but never beyond `end`: leading white space, a sign,
// for base 16 an optional 0x prefix, then digits. Without digits nothing is consumed
// (`next` is `begin`) and the value is 0. Large values saturate.
long ReadNumber(const char* begin, const char* end, int base, const char** next) {
  const char* p = begin;
  while (p < end && platform::IsWhiteSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  auto digit = [base](char c) -> int {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
  };
  // The prefix is skipped only when a hex digit follows it: in "0x;" the 0 is the number and the
  // scan stops at the x.
  if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      digit(p[2]) >= 0) {
    p += 2;
  }
  const char* digits = p;
  long value = 0;
  constexpr long kSaturated = 0x7FFFFFFF;
  // Once the value passes kSaturated / base it is pinned to kSaturated and stays there, since
  // kSaturated also passes that bound.
  for (int d; p < end && (d = digit(*p)) >= 0; ++p) {
    value = value > kSaturated / base ? kSaturated : value * base + d;
  }
  if (p == digits) {
    *next = begin;
    return 0;
  }
  *next = p;
  return negative ? -value : value;
}

}  // namespace

// A size pass and a writing pass that must treat each byte alike, or the single reserve no longer
// matches what is written.
int XmlEncode(std::string& out, std::string_view in, unsigned flags) {
  const bool textMode = (flags & XML_ENCODE_TEXT) != 0;
  // The exact size first, so that the output is allocated once.
  std::size_t size = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    // CR, alone or before LF, becomes one line break: "a\r\nb" is written "a\nb" (3 bytes) in text
    // mode and "a&#xA;b" (7 bytes) in attribute mode.
    if (c == '\r') {
      size += textMode ? 1 : 5;
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else if (std::string_view entity = EntityFor(c, textMode); !entity.empty()) {
      size += entity.size();
    } else {
      size += NeedsCharacterReference(c, flags) ? 6 : 1;
    }
  }
  out.clear();
  out.reserve(size);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '\r') {
      out += textMode ? "\n" : "&#xA;";
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else if (std::string_view entity = EntityFor(c, textMode); !entity.empty()) {
      out += entity;
    } else if (NeedsCharacterReference(c, flags)) {
      const char reference[] = {'&', '#', 'x', kHexDigits[c >> 4], kHexDigits[c & 0xF], ';'};
      out.append(reference, sizeof reference);
    } else {
      out += static_cast<char>(c);
    }
  }
  return 0;
}

// Mirrors XmlEncode's tests byte by byte; a CR changes the output even in text mode, where it
// becomes LF, so any CR gives false.
bool XmlEncodeChangesNothing(std::string_view in, unsigned flags) {
  const bool textMode = (flags & XML_ENCODE_TEXT) != 0;
  for (const char byte : in) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\r' || !EntityFor(c, textMode).empty() || NeedsCharacterReference(c, flags)) return false;
  }
  return true;
}

// The output never grows: each entity or reference of three or more bytes becomes one byte, so the
// input's size is enough.
int XmlDecode(std::string& out, std::string_view in) {
  static constexpr struct {
    std::string_view entity;
    char byte;
  } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
  out.clear();
  out.reserve(in.size());
  const char* p = in.data();
  const char* const end = p + in.size();
  while (p < end) {
    const char* amp = static_cast<const char*>(std::memchr(p, '&', end - p));
    if (amp == nullptr) amp = end;
    out.append(p, amp);
    if (amp == end) break;
    p = amp;
    const std::string_view rest(p, end - p);
    bool matched = false;
    for (const auto& e : kEntities) {
      // Entities match only in this exact spelling: "&LT;" has no '#' after the '&' and returns 1.
      if (rest.starts_with(e.entity)) {
        out += e.byte;
        p += e.entity.size();
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (end - p < 2 || p[1] != '#') return 1;
    // Only a lower-case x marks hex: in "&#X41;" the digits start at X, ReadNumber finds none and
    // X is not ';', so it returns 1.
    const bool hex = end - p >= 3 && p[2] == 'x';
    const char* digits = p + (hex ? 3 : 2);
    const char* next = digits;
    const long number = ReadNumber(digits, end, hex ? 16 : 10, &next);
    // "&#65;" gives 'A'; "&#256;" or "&#-1;" returns 1, with `out` holding the text before the
    // '&'.
    if (next >= end || *next != ';' || number < 0 || number > 255) return 1;
    out += static_cast<char>(number);
    p = next + 1;
  }
  return 0;
}

bool IsXmlCharacterData(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') return false;
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;  // below it the form is overlong
    // A stray continuation byte (10xxxxxx) or a lead from 0xF8 up falls to the else and fails.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms fail through `smallest`: C0 80 builds 0, below 0x80.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code == 0xFFFE || code == 0xFFFF) {
      return false;
    }
    i += length;
  }
  return true;
}

// Reserving in.size() units suffices: a byte gives at most one unit, a four-byte sequence two.
int Utf8ToWide(std::u16string& out, std::string_view in) {
  out.clear();
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* const end = p + in.size();
  auto continuations = [&](std::size_t count) {
    if (static_cast<std::size_t>(end - p) <= count) return false;
    for (std::size_t i = 1; i <= count; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    return true;
  };
  while (p < end) {
    const unsigned char lead = *p;
    // Two- and three-byte forms are taken as they decode, with no test for overlong forms or
    // surrogates.
    if ((lead & 0xE0) == 0xC0 && continuations(1)) {
      out += static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if ((lead & 0xF0) == 0xE0 && continuations(2)) {
      out += static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else if ((lead & 0xF8) == 0xF0 && continuations(3)) {
      const std::uint32_t codePoint = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                      ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      if (codePoint <= 0xFFFF) {  // overlong, accepted as it is
        out += static_cast<char16_t>(codePoint);
      } else if (codePoint <= 0x10FFFF) {
        // Example: F0 9F 98 80 builds 0x1F600; the offset 0xF600 gives 0xD83D, then 0xDE00.
        const std::uint32_t offset = codePoint - 0x10000;
        out += static_cast<char16_t>(0xD800 + (offset >> 10));
        out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
      } else {  // beyond Unicode: no pair can hold it
        out += u'\uFFFD';
      }
      p += 4;
    } else {
      // A byte that starts no complete sequence, such as a lone 0xE9, becomes the unit of the same
      // value, U+00E9.
      out += static_cast<char16_t>(lead);
      ++p;
    }
  }
  return 0;
}

}  // namespace gw::xml
