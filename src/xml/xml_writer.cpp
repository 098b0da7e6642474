// Serialize and SaveFile: a node tree back to XML text, compact or indented with TABs.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/files.h"
#include "platform/text.h"
#include "xml/xml_node.h"
#include "xml/xml_text.h"

namespace gw::xml {

namespace {

bool HasAncestorNamed(const CXmlNode& element, std::string_view name) {
  for (const CXmlNode* node = &element; node != nullptr; node = node->GetParent()) {
    if (node->GetType() == XML_ELEMENT && platform::EqualsNoCase(node->GetName(), name)) {
      return true;
    }
  }
  return false;
}

// True when the "<" at `lt` in `text` starts "<" + name or "</" + name, followed by a
// space, "/" or ">", for the name of `element` or of an element above it. (The parser's
// own test reads whole words past its text, which only its padded copy allows.)
bool StartsTagPattern(std::string_view text, std::size_t lt, const CXmlNode& element) {
  for (const CXmlNode* node = &element; node != nullptr; node = node->GetParent()) {
    if (node->GetType() != XML_ELEMENT) continue;
    const std::string_view name = node->GetName();
    for (std::size_t nameAt = lt + 1; nameAt <= lt + 2; ++nameAt) {
      if (nameAt == lt + 2 && (nameAt > text.size() || text[lt + 1] != '/')) break;
      const std::size_t after = nameAt + name.size();
      if (after < text.size() &&
          (text[after] == ' ' || text[after] == '/' || text[after] == '>') &&
          platform::EqualsNoCase(text.substr(nameAt, name.size()), name)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Writing goes through a buffer on the stack into the string in large appends: most
// pieces are a few bytes, and appending each to the string would cost more than its bytes.
class XmlOutput {
 public:
  explicit XmlOutput(std::string& out) : out_(out) {}

  // Appends what the buffer holds; throws std::bad_alloc.
  void Flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

  XmlOutput& operator+=(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
    return *this;
  }
  XmlOutput& operator+=(std::string_view piece) {
    const std::size_t size = piece.size();
    if (size > 16 || sizeof buffer_ - used_ < 16) return AppendLong(piece);
    // Names and markup are short: two overlapping words (or halves) copy them without a
    // call, reading nothing outside the piece.
    const char* from = piece.data();
    char* to = buffer_ + used_;
    if (size >= 8) {
      CopyAsTwoWords<std::uint64_t>(to, from, size);
    } else if (size >= 4) {
      CopyAsTwoWords<std::uint32_t>(to, from, size);
    } else {
      for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    }
    used_ += size;
    return *this;
  }

  void Tabs(int count) {
    for (int i = 0; i < count; ++i) *this += '\t';
  }

  // The text of `element` (a CDATA element) as CDATA sections that the parser reads back
  // as the same text. A value that holds "]]>" cannot sit in one section: the section is
  // closed after "]]" and a new one starts with ">". The parser finds an element's end
  // tag by searching the raw text, sections included, for the patterns of its name and of
  // its ancestors' names: a section is also closed right after a "<" that starts such a
  // pattern. A NUL byte ends the text for the parser, and a name "]]" would turn that
  // split itself into a pattern: such a text is written escaped instead.
  void CData(std::string_view value, const CXmlNode& element) {
    if (value.find('\0') != std::string_view::npos || HasAncestorNamed(element, "]]")) {
      std::string escaped;
      XmlEncode(escaped, value, XML_ENCODE_TEXT);
      *this += escaped;
      return;
    }
    *this += "<![CDATA[";
    std::size_t written = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
      const bool endsSection = value[at] == ']' && value.compare(at, 3, "]]>") == 0;
      if (!endsSection && !(value[at] == '<' && StartsTagPattern(value, at, element))) continue;
      const std::size_t cut = endsSection ? at + 2 : at + 1;
      *this += value.substr(written, cut - written);
      *this += "]]><![CDATA[";
      written = cut;
    }
    *this += value.substr(written);
    *this += "]]>";
  }

  // An attribute read from single quotes may hold a double quote in its escaped form; it is
  // written between double quotes, so that quote must become a reference.
  void AttributeText(std::string_view encoded) {
    for (std::size_t quote; (quote = encoded.find('"')) != std::string_view::npos;) {
      *this += encoded.substr(0, quote);
      *this += "&quot;";
      encoded.remove_prefix(quote + 1);
    }
    *this += encoded;
  }

 private:
  // Copies `size` bytes, one to two words' worth, as a word at each end (they overlap).
  template <typename Word>
  static void CopyAsTwoWords(char* to, const char* from, std::size_t size) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
  }

  XmlOutput& AppendLong(std::string_view piece) {
    if (sizeof buffer_ - used_ < piece.size()) {
      Flush();
      if (piece.size() > sizeof buffer_) {
        out_.append(piece);
        return *this;
      }
    }
    std::memcpy(buffer_ + used_, piece.data(), piece.size());
    used_ += piece.size();
    return *this;
  }

  std::string& out_;
  std::size_t used_ = 0;
  char buffer_[16384];
};

namespace {

char g_saveErrorText[128] = "";

}  // namespace

void CXmlNode::Serialize(std::string& out, int depth, bool withBom) const {
  out.clear();
  XmlOutput output(out);
  Write(output, depth, withBom);
  output.Flush();
}

void CXmlNode::Write(XmlOutput& out, int depth, bool withBom) const {
  if (encodedValue_.empty() && !value_.empty()) Encode();
  const int childDepth = depth >= 0 ? depth + 1 : depth;
  if (type_ == XML_DOCUMENT) {
    if (withBom || GetValue() == kUtf8Bom) out += kUtf8Bom;
    for (const CXmlNode* child : items_.Children()) {
      out.Tabs(depth);
      child->Write(out, childDepth, false);
      if (depth >= 0) out += '\n';
    }
    out.Tabs(depth - 1);
    return;
  }
  if (withBom) out += kUtf8Bom;
  switch (GetType()) {
    case XML_ELEMENT: {
      out += '<';
      out += name_.View();
      for (const CXmlNode* attribute : items_.Attributes()) attribute->Write(out, childDepth, false);
      // A section's text is written from its decoded value: when a faulty reference
      // leaves that empty, the element has no text to write.
      const bool textLess = isCData_ ? GetValue().empty() : encodedValue_.empty();
      if (textLess && items_.Children().empty()) {
        out += "/>";
        return;
      }
      out += '>';
      const bool onLines = textLess && depth >= 0;
      if (onLines) out += '\n';
      for (const CXmlNode* child : items_.Children()) {
        if (onLines) out.Tabs(depth);
        child->Write(out, childDepth, false);
        if (onLines) out += '\n';
      }
      if (onLines) out.Tabs(depth - 1);
      if (isCData_) {
        if (!textLess) out.CData(value_.View(), *this);
      } else {
        out += encodedValue_.View();
      }
      out += "</";
      out += name_.View();
      out += '>';
      return;
    }
    case XML_ATTRIBUTE:
      out += ' ';
      out += name_.View();
      out += "=\"";
      out.AttributeText(encodedValue_.View());
      out += '"';
      return;
    case XML_COMMENT:
      out += "<!--";
      out += value_.View();
      out += "-->";
      return;
    case XML_PROCESSING_INSTRUCTION:
      out += "<?";
      out += name_.View();
      for (const CXmlNode* attribute : items_.Attributes()) attribute->Write(out, childDepth, false);
      out += "?>";
      return;
    case XML_DECLARATION:
      out += value_.View();
      return;
    case XML_DOCUMENT:
      return;
  }
}

unsigned CXmlNode::SaveFile(const char* path, int depth, const char** message, bool withBom) const {
  if (message != nullptr) *message = "";
  std::string text;
  try {
    Serialize(text, depth, withBom);
  } catch (const std::bad_alloc&) {
    if (message != nullptr) *message = "Out of memory";
    return 1;
  }
  const std::unique_ptr<platform::File> file =
      platform::File::Open(path, platform::FileMode::CreateOrTruncate);
  if (!file) {
    platform::CopyBounded(g_saveErrorText, std::strerror(platform::LastFileError()));
    if (message != nullptr) *message = g_saveErrorText;
    return 1;
  }
  // A failing close is a failed write too: some file systems report errors only there.
  const bool written = file->Write(text);
  if (!file->Close() || !written) {
    if (message != nullptr) *message = "Unexpected number of bytes written";
    return 1;
  }
  return 0;
}

}  // namespace gw::xml
