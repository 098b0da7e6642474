// CXmlNode: the node tree, its lazily synchronised text forms and the lookups by name.
#include "xml/xml_node.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/text.h"
#include "xml/xml_node_arena.h"

namespace gw::xml {

namespace {

static_assert(sizeof(CXmlNode) <= 64, "nodes grew: a parse writes every byte of each");

}  // namespace

void* CXmlNode::operator new(std::size_t size) {
  void* memory = std::malloc(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void CXmlNode::operator delete(CXmlNode* node, std::destroying_delete_t) noexcept {
  const std::uint8_t blockShift = node->blockShift_;
  XmlNodeArena::Pool* pool = blockShift != 0 ? XmlNodeArena::PoolOf(node, blockShift) : nullptr;
  node->~CXmlNode();
  if (pool != nullptr) {
    XmlNodeArena::FreeNode(pool);
  } else {
    std::free(node);
  }
}

CXmlNode::CXmlNode(XmlNodeType type, std::string_view name, std::string_view value)
    : type_(static_cast<std::uint8_t>(type)) {
  name_.Assign(name);
  value_.Assign(value);
}

void CXmlNode::NeedWalk() const {
  if (blockShift_ != 0) XmlNodeArena::NeedWalk(XmlNodeArena::PoolOf(this, blockShift_));
}

CXmlNode::~CXmlNode() {
  if (blockShift_ != 0 && XmlNodeArena::TakesAllWith(XmlNodeArena::PoolOf(this, blockShift_), this)) {
    return;  // every node below is plain and goes with the parse's memory
  }
  // The descendants are deleted in document order, the order the parser made them in,
  // which keeps a large tree's memory traffic low. The work list is threaded through
  // their parent links: neither recursion nor an allocation, so depth does not matter.
  CXmlNode* pending = nullptr;
  auto take = [&pending](XmlNodeItems& items) {
    const NodeList all = items.All();
    for (std::size_t i = all.size(); i > 0; --i) {
      CXmlNode* node = all[i - 1];
      node->parent_ = pending;
      pending = node;
    }
    items.Reset();
  };
  take(items_);
  while (pending != nullptr) {
    CXmlNode* node = pending;
    pending = node->parent_;
    take(node->items_);
    delete node;  // its lists are empty now
  }
}

// Text without references decodes to itself, and text that needs no escape encodes to
// itself: the other form then views the same bytes.
void CXmlNode::Decode() const {
  if (KeepsTextVerbatim() || !value_.empty() || encodedValue_.empty()) return;
  const std::string_view encoded = encodedValue_.View();
  if (encoded.find('&') == std::string_view::npos) {
    value_.Refer(encoded);
    return;
  }
  std::string decoded;
  XmlDecode(decoded, encoded);  // a faulty reference keeps what came before it
  NeedWalk();
  value_.Assign(decoded);
}

void CXmlNode::Encode() const {
  if (KeepsTextVerbatim() || !encodedValue_.empty() || value_.empty()) return;
  const unsigned flags = type_ == XML_ATTRIBUTE ? 0 : XML_ENCODE_TEXT;
  if (XmlEncodeChangesNothing(value_.View(), flags)) {
    encodedValue_.Refer(value_.View());
    return;
  }
  std::string encoded;
  XmlEncode(encoded, value_.View(), flags);
  NeedWalk();
  encodedValue_.Assign(encoded);
}

std::string_view CXmlNode::GetValue() const {
  Decode();
  return value_.View();
}

std::string_view CXmlNode::GetEncodedValue() const {
  Encode();
  return encodedValue_.View();
}

// The other form is dropped after the copy: it may view the bytes being replaced, and the
// new text may be a view of either form.
void CXmlNode::SetValue(std::string_view value) {
  NeedWalk();
  value_.Assign(value);
  encodedValue_.Clear();
}

void CXmlNode::SetEncodedValue(std::string_view encodedValue) {
  NeedWalk();
  encodedValue_.Assign(encodedValue);
  value_.Clear();
}

unsigned CXmlNode::FindElementPath(CXmlNode** found, const char* const* names, std::size_t count) {
  *found = nullptr;
  if (count == 0 || names[0] == nullptr) return 1;
  const std::string_view name(names[0]);
  const bool last = count == 1 || names[1] == nullptr;
  for (CXmlNode* child : items_.Children()) {
    if (child->type_ != XML_ELEMENT || !platform::EqualsNoCase(child->GetName(), name)) continue;
    if (last) {
      *found = child;
      return 0;
    }
    if (child->FindElementPath(found, names + 1, count - 1) == 0) return 0;
  }
  return 1;
}

unsigned CXmlNode::FindAttribute(CXmlNode** found, std::string_view name) const {
  for (CXmlNode* attribute : items_.Attributes()) {
    if (platform::EqualsNoCase(attribute->GetName(), name)) {
      *found = attribute;
      return 0;
    }
  }
  *found = nullptr;
  return 1;
}

CXmlNode* CXmlNode::AppendChild(std::unique_ptr<CXmlNode> node) {
  NeedWalk();
  if (node->type_ == XML_ATTRIBUTE) {
    items_.InsertAttribute(items_.Attributes().size(), node.get());
  } else {
    items_.InsertChild(items_.Children().size(), node.get());
  }
  node->parent_ = this;
  return node.release();
}

CXmlNode* CXmlNode::PrependChild(std::unique_ptr<CXmlNode> node) {
  NeedWalk();
  if (node->type_ == XML_ATTRIBUTE) {
    items_.InsertAttribute(0, node.get());
  } else {
    items_.InsertChild(0, node.get());
  }
  node->parent_ = this;
  return node.release();
}

}  // namespace gw::xml
