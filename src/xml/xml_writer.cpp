// Serialize and SaveFile: a node tree back to XML text, compact or indented with TABs.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/files.h"
#include "platform/text.h"
#include "xml/xml_node.h"

namespace {

void AppendTabs(std::string& out, int count) {
  if (count > 0) out.append(static_cast<std::size_t>(count), '\t');
}

// A value that holds "]]>" cannot sit in one CDATA section: the section is closed after
// "]]" and a new one starts with ">".
void AppendCData(std::string& out, std::string_view value) {
  out += "<![CDATA[";
  for (std::size_t split; (split = value.find("]]>")) != std::string_view::npos;) {
    out.append(value.substr(0, split + 2));
    out += "]]><![CDATA[";
    value.remove_prefix(split + 2);
  }
  out.append(value);
  out += "]]>";
}

// An attribute read from single quotes may hold a double quote in its escaped form; it is
// written between double quotes, so that quote must become a reference.
void AppendAttributeText(std::string& out, std::string_view encoded) {
  for (std::size_t quote; (quote = encoded.find('"')) != std::string_view::npos;) {
    out.append(encoded.substr(0, quote));
    out += "&quot;";
    encoded.remove_prefix(quote + 1);
  }
  out.append(encoded);
}

char g_saveErrorText[128] = "";

}  // namespace

std::size_t CXmlNode::EstimateSize() const {
  Encode();
  std::size_t size = 2 * name_.size() + encodedValue_.size() + 16;
  if (isCData_ || KeepsTextVerbatim()) size += value_.size();
  for (const CXmlNode* attribute : attributes_) size += attribute->EstimateSize();
  for (const CXmlNode* child : children_) size += child->EstimateSize() + 1;
  return size;
}

void CXmlNode::Serialize(std::string& out, int depth, bool withBom) const {
  out.clear();
  out.reserve(EstimateSize() + 4);
  Write(out, depth, withBom);
}

void CXmlNode::Write(std::string& out, int depth, bool withBom) const {
  Encode();
  const int childDepth = depth >= 0 ? depth + 1 : depth;
  if (type_ == XML_DOCUMENT) {
    if (withBom || GetValue() == kUtf8Bom) out += kUtf8Bom;
    for (const CXmlNode* child : children_) {
      AppendTabs(out, depth);
      child->Write(out, childDepth, false);
      if (depth >= 0) out += '\n';
    }
    AppendTabs(out, depth - 1);
    return;
  }
  if (withBom) out += kUtf8Bom;
  switch (GetType()) {
    case XML_ELEMENT: {
      out += '<';
      out += name_.View();
      for (const CXmlNode* attribute : attributes_) attribute->Write(out, childDepth, false);
      if (encodedValue_.empty() && children_.empty()) {
        out += "/>";
        return;
      }
      out += '>';
      const bool textLess = isCData_ ? GetValue().empty() : encodedValue_.empty();
      const bool onLines = textLess && depth >= 0;
      if (onLines) out += '\n';
      for (const CXmlNode* child : children_) {
        if (onLines) AppendTabs(out, depth);
        child->Write(out, childDepth, false);
        if (onLines) out += '\n';
      }
      if (onLines) AppendTabs(out, depth - 1);
      if (isCData_ && !GetValue().empty()) {
        AppendCData(out, value_.View());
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
      AppendAttributeText(out, encodedValue_.View());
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
      for (const CXmlNode* attribute : attributes_) attribute->Write(out, childDepth, false);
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
