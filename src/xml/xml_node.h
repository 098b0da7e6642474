// The XML document library: one node class for every kind of node, and the tree
// operations the settings file and the message catalog need (the parser that builds the
// trees is in xml_parser.h).
// Text is handled as bytes (UTF-8 passes through); names compare without regard to the
// case of ASCII letters. Nothing here throws: failures come back as a status (0 success,
// 1 failure) and a message that points into static storage.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "xml/xml_bytes.h"
#include "xml/xml_node_arena.h"
#include "xml/xml_node_list.h"
#include "xml/xml_text.h"

namespace gw::xml {

class XmlOutput;

enum XmlNodeType : std::uint32_t {
  XML_COMMENT = 0,                 // value: the text between "<!--" and "-->"
  XML_ELEMENT = 1,                 // name, attributes, children and the element's text
  XML_ATTRIBUTE = 2,               // name and value
  XML_PROCESSING_INSTRUCTION = 3,  // name: the target; attributes: its pseudo-attributes
  XML_DECLARATION = 4,             // any other "<!" markup, verbatim from "<" to ">"
  XML_DOCUMENT = 5,                // the root of a parsed tree
};

// Elements nested deeper than this below the node a parse starts from are refused with
// "Elements nested too deeply", so that hostile input cannot exhaust the stack.
inline constexpr int kXmlMaxNestingDepth = 256;

class CXmlNode {
 public:
  using NodeList = XmlNodeList;

  // A detached node with no attributes or children; `value` is the decoded text.
  CXmlNode(XmlNodeType type, std::string_view name, std::string_view value);
  // Deletes the attributes and children (without recursion, so depth does not matter).
  ~CXmlNode();
  CXmlNode(const CXmlNode&) = delete;
  CXmlNode& operator=(const CXmlNode&) = delete;

  // A node made with new lives in a heap block of its own; the parser makes its nodes in
  // an arena of the parse. Either kind is deleted with delete, which asks the node where
  // its memory came from before destroying it.
  static void* operator new(std::size_t size);
  static void operator delete(CXmlNode* node, std::destroying_delete_t) noexcept;

  XmlNodeType GetType() const { return static_cast<XmlNodeType>(type_); }
  // Views of the node's texts stay valid until the node or that text changes.
  std::string_view GetName() const { return name_.View(); }
  // Views of the lists, valid until a node is attached.
  NodeList GetChildren() const { return items_.Children(); }
  NodeList GetAttributes() const { return items_.Attributes(); }
  CXmlNode* GetParent() const { return parent_; }
  // True when the element's text came from a CDATA section and is written back as one.
  bool IsCData() const { return isCData_ != 0; }

  // The decoded text, decoded from the escaped form on first use.
  std::string_view GetValue() const;
  // The escaped text, encoded from the decoded form on first use.
  std::string_view GetEncodedValue() const;
  // Stores decoded text; the escaped form is made again when needed.
  void SetValue(std::string_view value);
  // Stores escaped text; the decoded form is made again when needed.
  void SetEncodedValue(std::string_view encodedValue);

  // Walks child elements by the names given, the first complete match in document order:
  // FindElement(&found, "broker", "proxy", nullptr) (the trailing null may be left out).
  // 0 found, 1 not found (found set to null).
  template <typename... Names>
  unsigned FindElement(CXmlNode** found, Names... names) {
    static_assert(sizeof...(names) > 0, "FindElement needs at least one name");
    const char* path[] = {names...};
    return FindElementPath(found, path, sizeof...(names));
  }
  unsigned FindElementPath(CXmlNode** found, const char* const* names, std::size_t count);
  // The first attribute of that name. 0 found, 1 not found (found set to null).
  unsigned FindAttribute(CXmlNode** found, std::string_view name) const;

  // Attach `node` (attributes to the attribute list, anything else to the children) at
  // the end or the front; this node owns it from then on. Returns the attached node.
  CXmlNode* AppendChild(std::unique_ptr<CXmlNode> node);
  CXmlNode* PrependChild(std::unique_ptr<CXmlNode> node);

  // The node as XML text. depth < 0: compact; depth >= 0: indented with TABs, `depth`
  // being the level of this node. withBom puts the UTF-8 byte-order mark in front; a
  // document loaded from a file that had one gets it back anyway.
  void Serialize(std::string& out, int depth, bool withBom) const;
  // Serializes and writes the file (created or truncated). 0 written, 1 failure with
  // `message` set (the system's error text or "Unexpected number of bytes written").
  unsigned SaveFile(const char* path, int depth, const char** message, bool withBom) const;

 private:
  friend class XmlTreeBuilder;

  // A node in arena memory (see XmlNodeArena::AllocateNode), whose texts the parser sets
  // as views into the memory of the parse.
  CXmlNode(XmlNodeType type, std::uint8_t blockShift) noexcept
      : type_(static_cast<std::uint8_t>(type)), blockShift_(blockShift) {}

  // The node holds memory of its own or nodes from elsewhere: deleting the tree it was
  // parsed in must walk through it.
  void NeedWalk() const;
  bool KeepsTextVerbatim() const { return type_ == XML_COMMENT || type_ == XML_DECLARATION; }
  void Decode() const;
  void Encode() const;
  void Write(XmlOutput& out, int depth, bool withBom) const;

  // 64 bytes: a parse's time on a large document goes mostly into writing its nodes to
  // memory.
  CXmlNode* parent_ = nullptr;
  XmlBytes name_;
  // The two forms of the text; one of them may be empty while the other holds it, or
  // view it where encoding changes nothing.
  mutable XmlBytes value_;
  mutable XmlBytes encodedValue_;
  XmlNodeItems items_;  // the attributes, then the children
  std::uint8_t type_;  // an XmlNodeType
  std::uint8_t isCData_ = 0;
  std::uint8_t blockShift_ = 0;  // made by a parse in its arena: see XmlNodeArena::PoolOf
};

}  // namespace gw::xml
