// The text side of the XML library: escaping for XML, resolving entity and character
// references, and UTF-8 to 16-bit text for display.
#pragma once

#include <string>
#include <string_view>

namespace gw::xml {

// Flags of XmlEncode.
inline constexpr unsigned XML_ENCODE_TEXT = 1;      // element text; without it attribute values
inline constexpr unsigned XML_ENCODE_HIGH_BYTES = 2;  // bytes above 127 as "&#xHH;"

// The UTF-8 byte-order mark.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Escapes `in` into `out` (replaced). Always 0.
int XmlEncode(std::string& out, std::string_view in, unsigned flags);

// True when XmlEncode with these flags would give `in` back unchanged.
bool XmlEncodeChangesNothing(std::string_view in, unsigned flags);

// Resolves the five entities and character references of 0 to 255 into `out` (replaced).
// 0, or 1 on a malformed reference, with `out` holding what came before it.
int XmlDecode(std::string& out, std::string_view in);

// True when `text` is well-formed UTF-8 made only of characters that XML 1.0 allows: no
// control character but TAB, LF and CR, no surrogate, no U+FFFE or U+FFFF. XML readers
// refuse a document that holds anything else; XmlEncode does not check.
bool IsXmlCharacterData(std::string_view text);

// UTF-8 to 16-bit units; four-byte sequences become surrogate pairs, and bytes that form
// no sequence become the unit of the same value. Always 0.
int Utf8ToWide(std::u16string& out, std::string_view in);

}  // namespace gw::xml
