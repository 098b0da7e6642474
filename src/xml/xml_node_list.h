// XmlNodeList, a node's attributes or children in document order, and XmlNodeItems, the
// one array of a node that holds both (its attributes first). A parse places each array
// once, at its final size, in the memory of the parse; an array that callers grow
// afterwards moves to the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::xml {

class CXmlNode;

// A view of nodes, valid until the list it was taken from changes.
class XmlNodeList {
 public:
  XmlNodeList(CXmlNode* const* items, std::size_t size) : items_(items), size_(size) {}

  CXmlNode* const* begin() const { return items_; }
  CXmlNode* const* end() const { return items_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  CXmlNode* operator[](std::size_t index) const { return items_[index]; }
  CXmlNode* front() const { return items_[0]; }
  CXmlNode* back() const { return items_[size_ - 1]; }

 private:
  CXmlNode* const* items_;
  std::size_t size_;
};

// Sixteen bytes, aligned to four, packed beside the node's texts (see XmlBytes): one array
// serves both lists, which halves what the lists of a large document take.
#pragma pack(push, 4)
class XmlNodeItems {
 public:
  XmlNodeItems() = default;
  // Frees the array's heap memory; the node that owns it deletes the nodes.
  ~XmlNodeItems() { Reset(); }
  XmlNodeItems(const XmlNodeItems&) = delete;
  XmlNodeItems& operator=(const XmlNodeItems&) = delete;

  XmlNodeList Attributes() const { return {items_, attributeCount_}; }
  XmlNodeList Children() const { return {items_ + attributeCount_, childCount_}; }
  // Attributes and children together.
  XmlNodeList All() const { return {items_, std::size_t{attributeCount_} + childCount_}; }

  // Puts `node` at `index` of the attributes or of the children; throws std::bad_alloc
  // (the lists are then unchanged).
  void InsertAttribute(std::size_t index, CXmlNode* node) {
    Insert(index, node);
    ++attributeCount_;
  }
  void InsertChild(std::size_t index, CXmlNode* node) {
    Insert(attributeCount_ + index, node);
    ++childCount_;
  }
  // Uses `items` (in memory that outlives the lists) as the lists of a node that has none:
  // `attributes` attributes, then `children` children.
  void Place(CXmlNode** items, std::size_t attributes, std::size_t children) noexcept;
  // Forgets the nodes without deleting them.
  void Reset() noexcept {
    if (onHeap_ != 0) FreeItems();
    items_ = nullptr;
    attributeCount_ = 0;
    childCount_ = 0;
  }

 private:
  void Insert(std::size_t index, CXmlNode* node);
  void FreeItems() noexcept;

  // A heap array's capacity is kept in the word in front of its items.
  CXmlNode** items_ = nullptr;
  std::uint32_t attributeCount_ = 0;
  std::uint32_t childCount_ : 31 = 0;
  std::uint32_t onHeap_ : 1 = 0;
};
#pragma pack(pop)

}  // namespace gw::xml
