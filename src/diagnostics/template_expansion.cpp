// Expansion of catalog templates with their parameter references.
#include "diagnostics/template_expansion.h"

#include <array>
#include <forward_list>
#include <optional>

#include "diagnostics/message_catalog.h"
#include "diagnostics/tool_runner.h"
#include "diagnostics/value_format.h"
#include "platform/text.h"
#include "xml/xml_text.h"

namespace gw::diagnostics {

namespace {

// StripXmlEncodedPrefix compares against this with letter case kept.
constexpr std::string_view kXmlEncoded = "xmlencoded";
// With no argument, a state reference looks up "internal.state.<value>".
constexpr std::string_view kDefaultStatePrefix = "internal.state";

bool IsTemplateSpace(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\n' || c == '\r' || c == '\b' || c == '\v';
}

std::string_view Trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsTemplateSpace(text[begin])) ++begin;
  while (end > begin && IsTemplateSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// An empty type (as in "%name:%") and "separator" both mean the plain value; any type not listed
// gives Unknown.
ReferenceKind KindOf(std::string_view type) {
  static constexpr struct {
    std::string_view type;
    ReferenceKind kind;
  } kKinds[] = {
      {"", ReferenceKind::Value},           {"separator", ReferenceKind::Value},
      {"count", ReferenceKind::Count},      {"pairs", ReferenceKind::Pairs},
      {"number", ReferenceKind::Number},    {"date", ReferenceKind::Date},
      {"execute", ReferenceKind::Execute},  {"embedded", ReferenceKind::Embedded},
      {"indirect", ReferenceKind::Indirect}, {"state", ReferenceKind::State},
      {"enum", ReferenceKind::State},
  };
  for (const auto& known : kKinds) {
    if (platform::EqualsNoCase(type, known.type)) return known.kind;
  }
  return ReferenceKind::Unknown;
}

// '\0' means the character opens no argument; ParseReference ends a type at any of the four
// openers.
char ClosingBracket(char open) {
  switch (open) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    case '<':
      return '>';
    default:
      return '\0';
  }
}

// The first place of `a` or `b` in `text` at or after `from`, or npos. (find_first_of
// looks each character up in the set with a call.)
std::size_t FindEither(std::string_view text, std::size_t from, char a, char b) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == a || text[i] == b) return i;
  }
  return std::string_view::npos;
}

// A template being expanded, with where the scan stands in it; the output saved when a
// nested part is to be escaped.
struct Context {
  std::string_view text;
  std::size_t position;
  bool fromCatalog;  // `text` is a catalog entry's: its parsed references are kept
  // When set, on resuming this context the nested expansion in out_ is XML-encoded and appended to
  // `saved`.
  bool escape;
  std::string saved;
};

// Joins what `each` makes of every parameter that `matches` accepts; false when none did.
template <typename Matches, typename Each>
bool JoinParameters(const MessageCatalog& catalog, std::string_view separator, Matches matches,
                    Each each, std::string& out) {
  // For example, parameters a=1, b=2, a=3, selecting name "a" with separator ", " gives "1, 3"; an
  // empty separator joins with a space.
  bool any = false;
  for (const CatalogParameter& parameter : catalog.GetParameters()) {
    if (!matches(parameter)) continue;
    if (any) out += separator.empty() ? std::string_view(" ") : separator;
    each(parameter);
    any = true;
  }
  return any;
}

class Expansion {
 public:
  Expansion(MessageCatalog& catalog, std::string& out) : catalog_(catalog), out_(out) {}
  int Run(std::string_view text, bool fromCatalog);

 private:
  // Next goes on; Failed records error 1 and goes on; Fatal ends with -1; Nested expands returned
  // text in place.
  enum class Step { Next, Failed, Fatal, Nested };

  // Step::Nested with the text to expand next: `catalogText` when it is a catalog entry
  // (it lives as long as the catalog), else `nested`.
  Step Apply(const TemplateReference& reference, std::string& nested,
             std::optional<std::string_view>& catalogText, bool& escape);
  bool Flat(const TemplateReference& reference);

  MessageCatalog& catalog_;
  std::string& out_;
};

bool Expansion::Flat(const TemplateReference& reference) {
  const ReferenceKind kind = reference.kind;
  const std::string& argument = reference.argument;
  // Count, pairs, number and date take every parameter when the name is empty; the plain value
  // uses only `named`.
  const bool allNames = reference.name.empty();
  auto named = [&](const CatalogParameter& p) {
    return platform::EqualsNoCase(p.name, reference.name);
  };
  auto namedOrAll = [&](const CatalogParameter& p) { return allNames || named(p); };
  if (kind == ReferenceKind::Value) {
    return JoinParameters(
        catalog_, argument, named, [&](const CatalogParameter& p) { out_ += p.value; }, out_);
  }
  // Count always succeeds and writes "0" when nothing matches.
  if (kind == ReferenceKind::Count) {
    std::size_t count = 0;
    for (const CatalogParameter& p : catalog_.GetParameters()) count += namedOrAll(p) ? 1 : 0;
    out_ += std::to_string(count);
    return true;
  }
  if (kind == ReferenceKind::Pairs) {
    return JoinParameters(
        catalog_, argument, namedOrAll,
        [&](const CatalogParameter& p) {
          out_ += p.name;
          out_ += '=';
          out_ += p.value;
        },
        out_);
  }
  // Kept from reference to reference for its memory.
  thread_local std::string formatted;
  if (kind == ReferenceKind::Number) {
    return JoinParameters(
        catalog_, argument, namedOrAll,
        [&](const CatalogParameter& p) {
          FormatNumber(catalog_, formatted, p.value);
          out_ += formatted;
        },
        out_);
  }
  if (kind == ReferenceKind::Date) {
    // The argument is the date format, and also what joins several dates.
    return JoinParameters(
        catalog_, argument, namedOrAll,
        [&](const CatalogParameter& p) {
          // For example, "%t:date(x)%" formats each value with "x" and also joins several dates
          // with "x".
          FormatDate(catalog_, formatted, p.value, argument);
          out_ += formatted;
        },
        out_);
  }
  if (kind == ReferenceKind::Execute) {
    // The reference name goes to the tool as its "-n" option; a tool failure makes this reference
    // Failed.
    return RunTool(catalog_, out_, reference.name, argument) == 0;
  }
  // Returning true means an unknown type sets no error.
  return true;  // an unknown type inserts nothing
}

Expansion::Step Expansion::Apply(const TemplateReference& reference, std::string& nested,
                                 std::optional<std::string_view>& catalogText, bool& escape) {
  const bool embedded = reference.kind == ReferenceKind::Embedded;
  const bool indirect = reference.kind == ReferenceKind::Indirect;
  const bool state = reference.kind == ReferenceKind::State;
  if (!embedded && !indirect && !state) return Flat(reference) ? Step::Next : Step::Failed;

  // Kept from reference to reference for their memory.
  thread_local std::string argument, id;
  argument = reference.argument;
  // The remaining argument serves as the separator for ExpandIdList or as the state prefix.
  escape = StripXmlEncodedPrefix(argument);
  // Reset so Run expands `nested` unless a state lookup sets this.
  catalogText.reset();
  int rc = 1;
  if (embedded) {
    rc = ExpandIdList(catalog_, reference.name, argument, nested);
  } else if (const CatalogParameter* parameter = catalog_.FindParameter(reference.name)) {
    if (indirect) {
      rc = ExpandIdList(catalog_, parameter->value, argument, nested);
    } else {
      // Argument "http.status" with value "404" gives id "http.status.404"; an empty argument
      // gives "internal.state.404".
      id = argument.empty() ? kDefaultStatePrefix : std::string_view(argument);
      id += '.';
      id += parameter->value;
      catalogText = catalog_.FindCatalogString(id, catalog_.GetEdition());
      if (!catalogText) return Step::Failed;
      return catalogText->size() > kMaxExpandedText ? Step::Fatal : Step::Nested;
    }
  }
  if (rc != 0) return Step::Failed;
  return nested.size() > kMaxExpandedText ? Step::Fatal : Step::Nested;
}

int Expansion::Run(std::string_view text, bool fromCatalog) {
  out_.clear();
  // Three times the template size is reserved up front.
  out_.reserve(3 * text.size());
  // Nested templates live here until the expansion ends: the contexts point into them.
  // (It takes no memory before a template nests: most never do.)
  std::forward_list<std::string> nestedTexts;
  // Kept from expansion to expansion: set up anew for each of a file's thousands of lines
  // it cost more than a short template's expansion.
  thread_local std::array<Context, kMaxOpenContexts + 2> stack;
  std::size_t open = 0;
  stack[open++] = Context{text, 0, fromCatalog, false, {}};
  std::size_t scanned = 0;
  int error = 0;
  TemplateReference reference;
  std::string nested;
  std::optional<std::string_view> catalogText;
  while (open > 0) {
    Context context = std::move(stack[--open]);
    // out_ was cleared when the parent was pushed, so it now holds only the nested part. That part
    // alone is encoded and then placed after the saved outer output.
    if (context.escape) {
      std::string escaped;
      xml::XmlEncode(escaped, out_, xml::XML_ENCODE_HIGH_BYTES);
      out_ = std::move(context.saved) + escaped;
    }
    std::string_view current = context.text;
    std::size_t at = context.position;
    bool cached = context.fromCatalog;
    for (;;) {
      // These bounds are checked on every step, so a nesting that keeps producing text stops with
      // -1.
      if (open > kMaxOpenContexts) return -1;
      if (out_.size() > kMaxExpandedText || scanned > kMaxScannedText) return -1;
      if (at >= current.size()) break;
      // Ordinary characters up to the next '%' are copied as one run.
      const std::size_t percent = current.find('%', at);
      const std::size_t runEnd = percent == std::string_view::npos ? current.size() : percent;
      if (runEnd > at) {
        out_.append(current.substr(at, runEnd - at));
        scanned += runEnd - at;
        at = runEnd;
        continue;
      }
      // The '%' itself counts as scanned.
      ++scanned;
      // A lone '%' at the very end is copied as it stands.
      if (at + 1 == current.size()) {
        out_ += '%';
        ++at;
        continue;
      }
      // "%%" writes a single '%'.
      if (current[at + 1] == '%') {
        out_ += '%';
        at += 2;
        continue;
      }
      const TemplateReference* parsed = &reference;
      std::size_t next;
      // The key is the address of the '%' inside a catalog text; it stays valid only while the
      // catalog keeps that text, and ClearCache clears both together. Other texts are parsed anew
      // each time.
      if (cached) {
        const auto [where, isNew] = catalog_.GetParsedReferences().try_emplace(current.data() + at);
        ParsedReference& known = where->second;
        if (isNew) {
          const std::size_t end = ParseReference(current, at + 1, known.reference);
          // The length is stored relative to the '%', and npos is stored too, so a malformed
          // reference is also parsed only once.
          known.length = end == std::string_view::npos ? end : end - at;
        }
        parsed = &known.reference;
        next = known.length == std::string_view::npos ? known.length : at + known.length;
      } else {
        next = ParseReference(current, at + 1, reference);
      }
      // A malformed reference makes the whole expansion fatal.
      if (next == std::string_view::npos) return -1;
      scanned += next - at;
      at = next;
      bool escape = false;
      switch (Apply(*parsed, nested, catalogText, escape)) {
        case Step::Next:
          continue;
        case Step::Failed:
          error = 1;
          continue;
        case Step::Fatal:
          return -1;
        case Step::Nested:
          break;
      }
      stack[open++] =
          Context{current, at, cached, escape, escape ? std::move(out_) : std::string()};
      if (escape) out_.clear();
      // Only a catalog text's references are cached; ExpandIdList output is parsed each time.
      cached = catalogText.has_value();
      if (catalogText) {
        current = *catalogText;
      } else {
        // The list node never moves, so `current` and the saved views into it stay valid. `nested`
        // is left empty for the next Apply.
        nestedTexts.push_front(std::move(nested));
        current = nestedTexts.front();
      }
      at = 0;
    }
  }
  return error;
}

}  // namespace

// For example, with "%code:number%" and `position` after the first '%', the name is "code", the
// type is "number", and the result is the index after the second '%'.
std::size_t ParseReference(std::string_view text, std::size_t position,
                           TemplateReference& reference) {
  constexpr std::size_t kMalformed = std::string_view::npos;
  // Cleared, not replaced: the strings keep their memory for the next reference.
  reference.name.clear();
  reference.type.clear();
  reference.argument.clear();
  reference.kind = ReferenceKind::Value;
  std::size_t at = position;
  while (at < text.size() && IsTemplateSpace(text[at])) ++at;
  // The name ends at the first ':' or '%'; a name with no type ends the reference right there.
  const std::size_t nameEnd = FindEither(text, at, ':', '%');
  if (nameEnd == std::string_view::npos) return kMalformed;
  reference.name.assign(Trimmed(text.substr(at, nameEnd - at)));
  if (text[nameEnd] == '%') return nameEnd + 1;

  at = nameEnd + 1;
  while (at < text.size() && IsTemplateSpace(text[at])) ++at;
  std::size_t typeEnd = at;
  // The type ends at '%' or at any opening bracket, such as "date(" or "date[".
  while (typeEnd < text.size() && text[typeEnd] != '%' && ClosingBracket(text[typeEnd]) == '\0') {
    ++typeEnd;
  }
  // Reaching the end of the text without '%' or a bracket is malformed.
  if (typeEnd == text.size()) typeEnd = std::string_view::npos;
  if (typeEnd == std::string_view::npos) return kMalformed;
  reference.type.assign(Trimmed(text.substr(at, typeEnd - at)));
  reference.kind = KindOf(reference.type);
  if (text[typeEnd] == '%') return typeEnd + 1;

  // The argument ends at the first matching closer, without nesting: "(a(b))" gives the argument
  // "a(b".
  const std::size_t close = text.find(ClosingBracket(text[typeEnd]), typeEnd + 1);
  if (close == std::string_view::npos) return kMalformed;
  reference.argument.assign(text.substr(typeEnd + 1, close - typeEnd - 1));
  // Anything between the closer and the next '%' is skipped: "%d:date(x)junk%" ignores "junk".
  const std::size_t end = text.find('%', close + 1);
  return end == std::string_view::npos ? kMalformed : end + 1;
}

int ExpandIdList(MessageCatalog& catalog, std::string_view list, std::string_view separator,
                 std::string& out) {
  out.clear();
  // An empty list gives empty output and success.
  if (list.empty()) return 0;
  const std::string_view joiner = separator.empty() ? std::string_view(" ") : separator;
  std::string text;
  std::string name;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    const std::string_view id =
        list.substr(start, comma == std::string_view::npos ? comma : comma - start);
    // The joiner goes before every identifier except the first.
    if (start != 0) out += joiner;
    if (const std::optional<std::string_view> found =
            catalog.FindCatalogString(id, catalog.GetEdition())) {
      out += *found;
    } else if (catalog.GetAlertText(id, catalog.GetEdition(), text, name) == 0) {
      out += name;
    } else {
      // The output so far stays in `out` when 1 is returned.
      return 1;
    }
    // This stops early once over the bound, still returning 0; Apply then sees the size and
    // reports Fatal.
    if (comma == std::string_view::npos || out.size() > kMaxExpandedText) return 0;
    start = comma + 1;
  }
}

bool StripXmlEncodedPrefix(std::string& argument) {
  if (argument.compare(0, kXmlEncoded.size(), kXmlEncoded) != 0) return false;
  std::size_t cut = kXmlEncoded.size();
  // For example, "xmlencoded,; " leaves "; ", and a bare "xmlencoded" leaves "".
  if (cut < argument.size() && argument[cut] == ',') ++cut;
  argument.erase(0, cut);
  return true;
}

int ExpandTemplate(MessageCatalog& catalog, std::string_view text, std::string& out) {
  return Expansion(catalog, out).Run(text, false);
}

int ExpandCatalogTemplate(MessageCatalog& catalog, std::string_view text, std::string& out) {
  return Expansion(catalog, out).Run(text, true);
}

}  // namespace gw::diagnostics
