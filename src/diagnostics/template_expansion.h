// Expansion of catalog templates: "%name%", "%name:type%" and "%name:type(argument)%"
// references replaced by the event's parameters, formatted values, tool output and
// nested catalog texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gw::diagnostics {

class MessageCatalog;

// At most this many nested expansions may be open at once.
inline constexpr std::size_t kMaxOpenContexts = 10;
// Bounds against templates that multiply themselves within the nesting limit: the
// expanded text, and the template characters scanned for one expansion.
inline constexpr std::size_t kMaxExpandedText = 64 * 1024;
inline constexpr std::size_t kMaxScannedText = 1024 * 1024;

// What a reference's type asks for (letter case ignored): the value ("" or
// "separator"), "count", "pairs", "number", "date", "execute", "embedded", "indirect",
// "state" or "enum"; any other type inserts nothing.
enum class ReferenceKind { Value, Count, Pairs, Number, Date, Execute, Embedded, Indirect, State, Unknown };

struct TemplateReference {
  std::string name;
  std::string type;
  std::string argument;
  ReferenceKind kind = ReferenceKind::Value;  // of `type`
};

// Reads the reference that starts at `position` (just after its '%'). The index just
// after its closing '%', or npos when it is malformed.
std::size_t ParseReference(std::string_view text, std::size_t position,
                           TemplateReference& reference);

// What the references in a catalog's templates were parsed as, by the address of their
// '%' in the template text: `length` up to just after the closing '%', npos when
// malformed. A rendering expands the same few dozen templates thousands of times.
struct ParsedReference {
  TemplateReference reference;
  std::size_t length;
};
using ParsedReferences = std::unordered_map<const char*, ParsedReference>;

// The texts of the comma-separated identifiers (catalog strings, else alert names, with
// the catalog's edition) joined by `separator` (a space when empty). 0, or 1 when an
// identifier has no text.
int ExpandIdList(MessageCatalog& catalog, std::string_view list, std::string_view separator,
                 std::string& out);

// Removes a leading "xmlencoded" (and a comma right after it); true when there was one.
bool StripXmlEncodedPrefix(std::string& argument);

// 0 expanded; 1 some reference failed (left out, the text is still usable); -1 fatal
// (a malformed reference, too deep a nesting, or a text beyond the bounds above).
int ExpandTemplate(MessageCatalog& catalog, std::string_view text, std::string& out);
// The same for a template the catalog gave (FindCatalogString), whose parsed references
// the catalog keeps.
int ExpandCatalogTemplate(MessageCatalog& catalog, std::string_view text, std::string& out);

}  // namespace gw::diagnostics
