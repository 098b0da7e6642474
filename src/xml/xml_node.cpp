// CXmlNode: the node tree, its lazily synchronised text forms and the lookups by name.
#include "xml/xml_node.h"

#include <utility>

#include "xml/ascii.h"

CXmlNode::CXmlNode(XmlNodeType type, std::string_view name, std::string_view value)
    : type_(type), name_(name), value_(value) {}

CXmlNode::~CXmlNode() {
  // A work stack instead of recursion, so that depth does not matter. Nodes go in
  // document order, the order they were allocated in, which keeps freeing cheap.
  NodeList stack;
  auto pushReversed = [&stack](CXmlNode& node) {
    for (auto child = node.children_.rbegin(); child != node.children_.rend(); ++child) {
      stack.push_back(std::move(*child));
    }
    for (auto attribute = node.attributes_.rbegin(); attribute != node.attributes_.rend(); ++attribute) {
      stack.push_back(std::move(*attribute));
    }
    node.children_.clear();
    node.attributes_.clear();
  };
  pushReversed(*this);
  while (!stack.empty()) {
    std::unique_ptr<CXmlNode> node = std::move(stack.back());
    stack.pop_back();
    pushReversed(*node);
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
    if (child->type_ != XML_ELEMENT || !EqualsIgnoringCase(child->name_, name)) continue;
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
    if (EqualsIgnoringCase(attribute->name_, name)) {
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
