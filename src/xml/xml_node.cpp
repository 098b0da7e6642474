// CXmlNode: the node tree, its lazily synchronised text forms and the lookups by name.
#include "xml/xml_node.h"

#include <cstdlib>
#include <new>
#include <utility>

#include "platform/text.h"
#include "xml/xml_node_arena.h"

namespace {

// Every node starts with the arena block it came from, null for a heap block of its own.
using Origin = XmlNodeArena::Block*;
constexpr std::size_t kOriginSize = XmlNodeArena::kAlignment;
static_assert(sizeof(Origin) <= kOriginSize && alignof(CXmlNode) <= kOriginSize);

void* PlaceNode(void* memory, Origin origin) {
  if (memory == nullptr) return nullptr;
  *static_cast<Origin*>(memory) = origin;
  return static_cast<char*>(memory) + kOriginSize;
}

}  // namespace

void* CXmlNode::operator new(std::size_t size) {
  void* node = PlaceNode(std::malloc(kOriginSize + size), nullptr);
  if (node == nullptr) throw std::bad_alloc();
  return node;
}

void* CXmlNode::operator new(std::size_t size, XmlNodeArena& arena) noexcept {
  Origin block = nullptr;
  void* memory = arena.Allocate(kOriginSize + size, &block);
  return PlaceNode(memory, block);
}

void CXmlNode::operator delete(void* node) noexcept {
  if (node == nullptr) return;
  void* memory = static_cast<char*>(node) - kOriginSize;
  if (Origin origin = *static_cast<Origin*>(memory); origin != nullptr) {
    XmlNodeArena::Free(origin);
  } else {
    std::free(memory);
  }
}

void CXmlNode::operator delete(void* node, XmlNodeArena&) noexcept { operator delete(node); }

CXmlNode::CXmlNode(XmlNodeType type, std::string_view name, std::string_view value)
    : type_(type), name_(name), value_(value) {}

CXmlNode::~CXmlNode() {
  // The descendants are deleted in document order, the order the parser made them in,
  // which keeps a large tree's memory traffic low. The work list is threaded through
  // their parent links: neither recursion nor an allocation, so depth does not matter.
  CXmlNode* pending = nullptr;
  auto take = [&pending](NodeList& list) {
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
      CXmlNode* node = entry->release();
      node->parent_ = pending;
      pending = node;
    }
    list.clear();
  };
  take(children_);
  take(attributes_);
  while (pending != nullptr) {
    CXmlNode* node = pending;
    pending = node->parent_;
    take(node->children_);
    take(node->attributes_);
    delete node;  // its lists are empty now
  }
}

void CXmlNode::Decode() const {
  if (!KeepsTextVerbatim() && value_.empty() && !encodedValue_.empty()) {
    XmlDecode(value_, encodedValue_);  // a faulty reference keeps what came before it
  }
}

void CXmlNode::Encode() const {
  if (!KeepsTextVerbatim() && encodedValue_.empty() && !value_.empty()) {
    XmlEncode(encodedValue_, value_, type_ == XML_ATTRIBUTE ? 0 : XML_ENCODE_TEXT);
  }
}

const std::string& CXmlNode::GetValue() const {
  Decode();
  return value_;
}

const std::string& CXmlNode::GetEncodedValue() const {
  Encode();
  return encodedValue_;
}

void CXmlNode::SetValue(std::string_view value) {
  value_.assign(value);
  encodedValue_.clear();
}

void CXmlNode::SetEncodedValue(std::string_view encodedValue) {
  encodedValue_.assign(encodedValue);
  value_.clear();
}

unsigned CXmlNode::FindElementPath(CXmlNode** found, const char* const* names, std::size_t count) {
  *found = nullptr;
  if (count == 0 || names[0] == nullptr) return 1;
  const std::string_view name(names[0]);
  const bool last = count == 1 || names[1] == nullptr;
  for (const auto& child : children_) {
    if (child->type_ != XML_ELEMENT || !platform::EqualsNoCase(child->name_, name)) continue;
    if (last) {
      *found = child.get();
      return 0;
    }
    if (child->FindElementPath(found, names + 1, count - 1) == 0) return 0;
  }
  return 1;
}

unsigned CXmlNode::FindAttribute(CXmlNode** found, std::string_view name) const {
  for (const auto& attribute : attributes_) {
    if (platform::EqualsNoCase(attribute->name_, name)) {
      *found = attribute.get();
      return 0;
    }
  }
  *found = nullptr;
  return 1;
}

CXmlNode* CXmlNode::AppendChild(std::unique_ptr<CXmlNode> node) {
  node->parent_ = this;
  NodeList& list = node->type_ == XML_ATTRIBUTE ? attributes_ : children_;
  list.push_back(std::move(node));
  return list.back().get();
}

CXmlNode* CXmlNode::PrependChild(std::unique_ptr<CXmlNode> node) {
  node->parent_ = this;
  NodeList& list = node->type_ == XML_ATTRIBUTE ? attributes_ : children_;
  list.insert(list.begin(), std::move(node));
  return list.front().get();
}
