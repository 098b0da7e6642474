// The lenient parser that builds CXmlNode trees from text or a file, and the new empty
// document. Nothing here throws: failures come back as a status (0 success, 1 failure)
// and a message that points into static storage.
#pragma once

#include <cstddef>

#include "xml/xml_node.h"

namespace gw::xml {

// Parses `text` (writable, NUL-terminated; unchanged afterwards) and adds its items below
// *target, or below a new document when *target is null. dropBlankText removes
// whitespace-only text. On failure *target is null, the items added so far are gone,
// `message` says why and `position` points at the offending place in `text`.
unsigned XmlParse(CXmlNode** target, char* text, bool dropBlankText,
                  const char** message = nullptr, char** position = nullptr);
// The same for `size` bytes of text, which end early at a NUL among them; no NUL needs to
// follow them. Spares a caller who knows the size a separate pass over the text.
unsigned XmlParseBytes(CXmlNode** target, char* text, std::size_t size, bool dropBlankText,
                       const char** message = nullptr, char** position = nullptr);

// Reads and parses a whole file; a UTF-8 byte-order mark is skipped and remembered, so the
// document is written back with it. On failure *document is null.
unsigned XmlLoadFile(CXmlNode** document, const char* path, bool dropBlankText,
                     const char** message = nullptr);

// A new document holding the xml declaration and the empty element rootName; `root`, when
// given, receives that element. withBom makes the document keep the byte-order mark.
unsigned XmlCreateDocument(CXmlNode** document, const char* rootName, CXmlNode** root,
                           bool withBom);

}  // namespace gw::xml
