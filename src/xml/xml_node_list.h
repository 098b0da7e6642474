// XmlNodeList: the attributes or children of a node, in document order, owned by that
// node. A parse places each list once, at its final size, in the memory of the parse;
// a list that callers grow afterwards moves to the heap.
#pragma once

#include <cstddef>
#include <cstdint>

class CXmlNode;

// Twelve bytes, aligned to four, packed beside the node's texts (see XmlBytes).
#pragma pack(push, 4)
class XmlNodeList {
 public:
  XmlNodeList() = default;
  // Frees the list's heap memory; the node that owns the list deletes the nodes.
  ~XmlNodeList() { Reset(); }
  XmlNodeList(const XmlNodeList&) = delete;
  XmlNodeList& operator=(const XmlNodeList&) = delete;

  CXmlNode* const* begin() const { return items_; }
  CXmlNode* const* end() const { return items_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  CXmlNode* operator[](std::size_t index) const { return items_[index]; }
  CXmlNode* front() const { return items_[0]; }
  CXmlNode* back() const { return items_[size_ - 1]; }

  // Puts `node` at `index`; throws std::bad_alloc (the list is then unchanged).
  void Insert(std::size_t index, CXmlNode* node);
  // Uses `items` (`count` nodes in memory that outlives the list) as an empty list's items.
  void Place(CXmlNode** items, std::size_t count) noexcept;
  // Forgets the nodes without deleting them.
  void Reset() noexcept {
    if (onHeap_ != 0) FreeItems();
    items_ = nullptr;
    size_ = 0;
  }

 private:
  void FreeItems() noexcept;

  // A heap list's capacity is kept in the word in front of its items.
  CXmlNode** items_ = nullptr;
  std::uint32_t size_ : 31 = 0;
  std::uint32_t onHeap_ : 1 = 0;
};
#pragma pack(pop)
