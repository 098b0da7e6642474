// XmlParse, XmlLoadFile and XmlCreateDocument: the lenient parser that builds CXmlNode
// trees. It works on views of the caller's text and never writes into it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"
#include "xml/xml_node.h"
#include "xml/xml_node_arena.h"

namespace {

char g_noPosition[1] = "";
char g_loadErrorText[128] = "";
// The files loaded (the settings file, message catalogs) are small; the bound keeps a stray
// huge file out of memory.
constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;

const char* FindText(const char* from, const char* end, std::string_view what) {
  if (from >= end) return nullptr;
  const std::size_t found = std::string_view(from, static_cast<std::size_t>(end - from)).find(what);
  return found == std::string_view::npos ? nullptr : from + found;
}

const char* FindByte(const char* from, const char* end, char what) {
  if (from >= end) return nullptr;
  return static_cast<const char*>(std::memchr(from, what, static_cast<std::size_t>(end - from)));
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
  return static_cast<std::size_t>(end - p) >= prefix.size() &&
         std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

const char* SkipSpace(const char* p, const char* end) {
  while (p < end && platform::IsWhiteSpace(*p)) ++p;
  return p;
}

const char* SkipToSpace(const char* p, const char* end) {
  while (p < end && !platform::IsWhiteSpace(*p)) ++p;
  return p;
}

// The first "<name" (or "</name" for a close pattern) starting in [from, limit) that
// counts, that is, is followed by a space, "/" or ">" before `end`.
const char* FindTagPattern(const char* from, const char* limit, const char* end,
                           std::string_view name, bool close) {
  const std::size_t nameOffset = close ? 2 : 1;
  for (const char* lt = FindByte(from, limit, '<'); lt != nullptr; lt = FindByte(lt + 1, limit, '<')) {
    const char* after = lt + nameOffset + name.size();
    if (after >= end || (close && lt[1] != '/')) continue;
    if (!platform::EqualsNoCase(std::string_view(lt + nameOffset, name.size()), name)) continue;
    if (*after == ' ' || *after == '/' || *after == '>') return lt;
  }
  return nullptr;
}

// The close pattern that ends the element `name` whose content starts at `from`. Nested
// elements of the same name need their own end tags first; `open` counts them, which
// keeps the search free of recursion however deep they go. Every search moves forward
// only: the first close pattern and the first ">" found stay valid for the nested
// elements that start before them, so the whole search is linear.
const char* FindEndTag(std::string_view name, const char* from, const char* end) {
  int open = 1;
  const char* pos = from;
  const char* close = nullptr;
  const char* tagClose = nullptr;  // the ">" after the last nested start tag
  for (;;) {
    if (close == nullptr) {
      close = FindTagPattern(pos, end, end, name, true);
      if (close == nullptr) return nullptr;
    }
    const char* p = pos;
    for (;;) {
      const char* nested = p < close ? FindTagPattern(p, close, end, name, false) : nullptr;
      if (nested == nullptr) {
        if (--open == 0) return close;
        pos = close + 2 + name.size();
        close = nullptr;
        break;
      }
      if (tagClose == nullptr || tagClose < nested) {
        tagClose = FindByte(nested, end, '>');
        if (tagClose == nullptr) return nullptr;
      }
      if (tagClose[-1] == '/') {  // an empty nested element needs no end tag
        p = tagClose + 1;
        continue;
      }
      ++open;
      pos = nested + 1 + name.size();
      break;
    }
  }
}

bool IsBlank(const std::string& text) {
  for (char c : text) {
    if (!platform::IsWhiteSpace(c)) return false;
  }
  return true;
}

// CR LF and lone CR become LF from `from` on, as encoding and decoding again would do.
void NormalizeLineEnds(std::string& text, std::size_t from) {
  if (text.find('\r', from) == std::string::npos) return;
  std::size_t out = from;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\r') {
      text[out++] = '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

}  // namespace

// Builds nodes from the text; a friend of CXmlNode, so that it can grow a parent's text
// in place. Failures record the message and position and return false / null.
// The nodes of one content range or attribute list are collected first and moved into
// their list at its end, so that each list is allocated once at its final size.
class XmlTreeBuilder {
 public:
  XmlTreeBuilder(XmlNodeArena& arena, bool dropBlankText) : arena_(arena), dropBlankText_(dropBlankText) {}

  // A node in the arena of this parse; null when out of memory.
  std::unique_ptr<CXmlNode> NewNode(XmlNodeType type, std::string_view name, std::string_view value) {
    return std::unique_ptr<CXmlNode>(new (arena_) CXmlNode(type, name, value));
  }

  // The text of a caller's node before a parse, so that a failed parse can put it back
  // (its children are attached only when the parse succeeds).
  struct Snapshot {
    std::string value;
    std::string encodedValue;
    std::uint32_t isCData;
  };
  static Snapshot Take(const CXmlNode& node) { return {node.value_, node.encodedValue_, node.isCData_}; }
  static void Restore(CXmlNode& node, Snapshot&& snapshot) {
    node.value_ = std::move(snapshot.value);
    node.encodedValue_ = std::move(snapshot.encodedValue);
    node.isCData_ = snapshot.isCData;
  }

  bool ParseContent(CXmlNode* parent, const char* begin, const char* end, int depth);

  const char* message = "";
  const char* position = nullptr;

 private:
  // The parent's text while one content range is parsed. Plain text is appended to the
  // escaped form. After a CDATA section the decoded form leads: text that follows is
  // collected in `pending` and folded in at the next section or at the end, so that
  // alternating text and sections cost linear time. A section only decodes text that
  // is escaped, so sections with nothing but elements between them keep their bytes.
  struct TextState {
    CXmlNode* parent = nullptr;
    bool knownNonBlank = false;
    bool afterCData = false;
    std::size_t normalizedUpTo = 0;  // the decoded text before this holds no CR
    std::string pending;
  };

  const char* ParseItem(TextState& state, const char* p, const char* end, int depth);
  const char* ParseStartTag(TextState& state, const char* s, const char* end, int depth);
  bool ParseAttributes(CXmlNode* owner, const char* begin, const char* end);
  void AppendText(TextState& state, const char* begin, const char* end);
  void AppendCData(TextState& state, std::string_view section);
  void DropBlankText(TextState& state);
  void FinishText(TextState& state);
  void Collect(CXmlNode* parent, std::unique_ptr<CXmlNode> node) {
    node->parent_ = parent;
    collected_.push_back(std::move(node));
  }
  // Moves the nodes collected since `mark` to the end of `list`.
  void MoveCollected(CXmlNode::NodeList& list, std::size_t mark) {
    const auto first = collected_.begin() + static_cast<std::ptrdiff_t>(mark);
    list.reserve(list.size() + (collected_.end() - first));
    list.insert(list.end(), std::make_move_iterator(first), std::make_move_iterator(collected_.end()));
    collected_.erase(first, collected_.end());
  }
  // Converts to the failure value of either kind of step: a null position or false.
  struct Failure {
    operator const char*() const { return nullptr; }
    operator bool() const { return false; }
  };
  Failure Fail(const char* text, const char* at) {
    message = text;
    position = at;
    return {};
  }

  XmlNodeArena& arena_;
  bool dropBlankText_;
  CXmlNode::NodeList collected_;
};

bool XmlTreeBuilder::ParseContent(CXmlNode* parent, const char* begin, const char* end, int depth) {
  TextState state;
  state.parent = parent;
  const std::size_t mark = collected_.size();
  for (const char* p = begin; p < end;) {
    p = ParseItem(state, p, end, depth);
    if (p == nullptr) return false;
    DropBlankText(state);
  }
  FinishText(state);
  MoveCollected(parent->children_, mark);
  return true;
}

void XmlTreeBuilder::AppendText(TextState& state, const char* begin, const char* end) {
  if (state.afterCData) {
    state.pending.append(begin, end);
    return;
  }
  // A caller's node may hold only decoded text; bring the escaped form into step first.
  state.parent->Encode();
  state.parent->encodedValue_.append(begin, end);
  state.parent->value_.clear();
}

void XmlTreeBuilder::AppendCData(TextState& state, std::string_view section) {
  CXmlNode& parent = *state.parent;
  if (!state.afterCData) {
    parent.Decode();
    state.afterCData = true;
    state.normalizedUpTo = 0;
  } else if (!state.pending.empty()) {
    // Text since the last section made the value escaped text again, so the value so
    // far went through encoding and decoding once more: its line ends are normalised,
    // and the text collected since the last section is decoded behind it.
    NormalizeLineEnds(parent.value_, state.normalizedUpTo);
    state.normalizedUpTo = parent.value_.size();
    std::string decoded;
    XmlDecode(decoded, state.pending);
    parent.value_ += decoded;
    state.pending.clear();
  }
  parent.value_.append(section);
  parent.encodedValue_.clear();  // encoded again when needed
  parent.isCData_ = 1;
}

void XmlTreeBuilder::FinishText(TextState& state) {
  if (!state.afterCData || state.pending.empty()) return;
  CXmlNode& parent = *state.parent;
  parent.Encode();
  parent.encodedValue_ += state.pending;
  parent.value_.clear();
}

void XmlTreeBuilder::DropBlankText(TextState& state) {
  // Once the text holds something other than white space it always will: appending
  // escaped text never changes what its beginning decodes to.
  if (!dropBlankText_ || state.parent->isCData_ != 0 || state.knownNonBlank) return;
  if (IsBlank(state.parent->GetValue())) {
    state.parent->value_.clear();
    state.parent->encodedValue_.clear();
  } else {
    state.knownNonBlank = true;
  }
}

const char* XmlTreeBuilder::ParseItem(TextState& state, const char* p, const char* end, int depth) {
  const char* s = FindByte(p, end, '<');
  if (s == nullptr) {
    AppendText(state, p, end);
    return end;
  }
  if (s != p) AppendText(state, p, s);

  std::unique_ptr<CXmlNode> node;
  const char* next = nullptr;
  if (StartsWith(s, end, "<!--")) {
    const char* close = FindText(s + 4, end, "-->");
    if (close == nullptr) return Fail("End of comment not found", s);
    node = NewNode(XML_COMMENT, {}, std::string_view(s + 4, close - (s + 4)));
    next = close + 3;
  } else if (StartsWith(s, end, "<?")) {
    const char* close = FindText(s + 2, end, "?>");
    if (close == nullptr) return Fail("End of processing instructions not found", s);
    const char* nameEnd = SkipToSpace(s + 2, close);
    if (nameEnd == s + 2) return Fail("Empty Name", s);
    node = NewNode(XML_PROCESSING_INSTRUCTION, std::string_view(s + 2, nameEnd - (s + 2)), {});
    if (node == nullptr) return Fail("Out of memory", s);
    if (!ParseAttributes(node.get(), nameEnd, close)) return nullptr;
    next = close + 2;
  } else if (StartsWith(s, end, "<![CDATA[")) {
    const char* close = FindText(s + 9, end, "]]>");
    if (close == nullptr) return Fail("End of CDATA block not found", s);
    AppendCData(state, std::string_view(s + 9, close - (s + 9)));
    return close + 3;
  } else if (StartsWith(s, end, "<!")) {
    int level = 1;
    const char* q = s + 2;
    for (; q < end; ++q) {
      if (*q == '<') ++level;
      if (*q == '>' && --level < 1) break;
    }
    if (q >= end) return Fail("End of DTD not found", s);
    node = NewNode(XML_DECLARATION, {}, std::string_view(s, q + 1 - s));
    next = q + 1;
  } else {
    return ParseStartTag(state, s, end, depth);
  }
  if (node == nullptr) return Fail("Out of memory", s);
  Collect(state.parent, std::move(node));
  return next;
}

const char* XmlTreeBuilder::ParseStartTag(TextState& state, const char* s, const char* end, int depth) {
  const char* gt = FindByte(s + 1, end, '>');
  if (gt == nullptr) return Fail("End of element tag not found", s);
  const bool emptyElement = gt[-1] == '/';
  const char* tagEnd = emptyElement ? gt - 1 : gt;
  if (tagEnd <= s + 1) return Fail("Empty Name", s);
  const char* nameEnd = SkipToSpace(s + 1, tagEnd);
  if (nameEnd == s + 1) return Fail("Empty Name", s);
  const std::string_view name(s + 1, nameEnd - (s + 1));
  std::unique_ptr<CXmlNode> node = NewNode(XML_ELEMENT, name, {});
  if (node == nullptr) return Fail("Out of memory", s);
  if (!ParseAttributes(node.get(), nameEnd, tagEnd)) return nullptr;
  const char* next = gt + 1;
  if (!emptyElement) {
    if (depth >= kXmlMaxNestingDepth) return Fail("Elements nested too deeply", s);
    const char* endTag = FindEndTag(name, gt + 1, end);
    if (endTag == nullptr) return Fail("End tag not found", s);
    if (!ParseContent(node.get(), gt + 1, endTag, depth + 1)) return nullptr;
    const char* endTagClose = FindByte(endTag, end, '>');
    if (endTagClose == nullptr) return Fail("End tag malformed", s);
    next = endTagClose + 1;
  }
  Collect(state.parent, std::move(node));
  return next;
}

bool XmlTreeBuilder::ParseAttributes(CXmlNode* owner, const char* begin, const char* end) {
  const std::size_t mark = collected_.size();
  const char* p = begin;
  for (;;) {
    p = SkipSpace(p, end);
    if (p >= end) {
      MoveCollected(owner->attributes_, mark);
      return true;
    }
    const char* nameBegin = p;
    while (p < end && *p != '=' && !platform::IsWhiteSpace(*p)) ++p;
    if (p == nameBegin) return Fail("Empty attribute name", begin);
    const std::string_view name(nameBegin, p - nameBegin);
    if (p >= end || *p != '=') {
      p = SkipSpace(p, end);
      if (p >= end || *p != '=') return Fail("Attibute missing value (no '=')", begin);
    }
    p = SkipSpace(p + 1, end);
    const char* valueBegin = p;
    const char* valueEnd;
    if (p < end && (*p == '"' || *p == '\'')) {
      valueBegin = p + 1;
      valueEnd = FindByte(valueBegin, end, *p);
      if (valueEnd == nullptr) return Fail("Attribute value not terminated", begin);
    } else {
      valueEnd = SkipToSpace(p, end);
    }
    p = valueEnd < end ? valueEnd + 1 : end;
    std::unique_ptr<CXmlNode> attribute = NewNode(XML_ATTRIBUTE, name, {});
    if (attribute == nullptr) return Fail("Out of memory for attribute", begin);
    attribute->SetEncodedValue(std::string_view(valueBegin, valueEnd - valueBegin));
    Collect(owner, std::move(attribute));
  }
}

unsigned XmlParse(CXmlNode** target, char* text, bool dropBlankText, const char** message,
                  char** position) {
  if (message != nullptr) *message = "";
  if (position != nullptr) *position = g_noPosition;
  if (target == nullptr || text == nullptr) return 1;
  const char* const end = text + std::strlen(text);
  auto fail = [&](const char* why, const char* at) {
    *target = nullptr;
    if (message != nullptr) *message = why;
    if (position != nullptr) *position = text + (at - text);
    return 1u;
  };

  XmlNodeArena arena;
  CXmlNode* parent = *target;
  std::optional<XmlTreeBuilder::Snapshot> saved;
  std::unique_ptr<CXmlNode> document;
  try {
    XmlTreeBuilder builder(arena, dropBlankText);
    if (parent == nullptr) {
      document = builder.NewNode(XML_DOCUMENT, {}, {});
      if (document == nullptr) return fail("Out of memory", text);
      parent = document.get();
    } else {
      saved = XmlTreeBuilder::Take(*parent);
    }
    if (builder.ParseContent(parent, text, end, 0)) {
      if (document != nullptr) *target = document.release();
      return 0;
    }
    if (saved) XmlTreeBuilder::Restore(*parent, std::move(*saved));
    return fail(builder.message, builder.position);
  } catch (const std::bad_alloc&) {
    if (saved) XmlTreeBuilder::Restore(*parent, std::move(*saved));
    return fail("Out of memory", text);
  }
}

unsigned XmlLoadFile(CXmlNode** document, const char* path, bool dropBlankText, const char** message) {
  if (message != nullptr) *message = "";
  if (document == nullptr) return 1;
  *document = nullptr;
  auto fail = [message](const char* why) {
    if (message != nullptr) *message = why;
    return 1u;
  };
  auto failWithSystemText = [&fail](int error) {
    platform::CopyBounded(g_loadErrorText, std::strerror(error));
    return fail(g_loadErrorText);
  };
  const std::unique_ptr<platform::File> file = platform::File::Open(path, platform::FileMode::Read);
  if (!file) return failWithSystemText(platform::LastFileError());
  std::string text;
  if (!file->ReadAll(kMaxFileBytes, text)) {
    switch (platform::LastFileError()) {
      case ENOMEM:
        return fail("Out of memory");
      case EFBIG:
        return failWithSystemText(EFBIG);
      default:
        return fail("Unexpected number of bytes read");
    }
  }
  const bool hasBom = StartsWith(text.data(), text.data() + text.size(), kUtf8Bom);
  const unsigned status = XmlParse(document, text.data() + (hasBom ? kUtf8Bom.size() : 0),
                                   dropBlankText, message, nullptr);
  if (status == 0 && hasBom) (*document)->SetValue(kUtf8Bom);
  return status;
}

unsigned XmlCreateDocument(CXmlNode** document, const char* rootName, CXmlNode** root, bool withBom) {
  if (root != nullptr) *root = nullptr;
  if (document == nullptr || rootName == nullptr) return 1;
  *document = nullptr;
  std::string text;
  try {
    text.reserve(std::strlen(rootName) + 64);
    if (withBom) text += kUtf8Bom;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><";
    text += rootName;
    text += "/>";
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (XmlParse(document, text.data(), false) != 0) return 1;
  if (root != nullptr && (*document)->FindElement(root, rootName) != 0) {
    delete *document;
    *document = nullptr;
    return 1;
  }
  return 0;
}
