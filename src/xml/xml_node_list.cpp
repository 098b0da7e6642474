// XmlNodeList: placed node lists and their move to the heap when they grow.
#include "xml/xml_node_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

void XmlNodeList::Insert(std::size_t index, CXmlNode* node) {
  if (size_ >= capacity_) {  // full, or placed by a parse
    const std::size_t capacity = size_ < 4 ? 4 : 2 * size_;
    auto* grown = static_cast<CXmlNode**>(std::malloc(capacity * sizeof(CXmlNode*)));
    if (grown == nullptr) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(grown, items_, size_ * sizeof(CXmlNode*));
    if (capacity_ != 0) std::free(items_);
    items_ = grown;
    capacity_ = capacity;
  }
  std::memmove(items_ + index + 1, items_ + index, (size_ - index) * sizeof(CXmlNode*));
  items_[index] = node;
  ++size_;
}

void XmlNodeList::Place(CXmlNode** items, std::size_t count) noexcept {
  Reset();
  items_ = items;
  size_ = count;
}

void XmlNodeList::FreeItems() noexcept {
  std::free(items_);
  capacity_ = 0;
}
