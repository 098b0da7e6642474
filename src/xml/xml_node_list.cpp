// XmlNodeList: placed node lists and their move to the heap when they grow.
#include "xml/xml_node_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A heap list's block: its capacity, then the items.
constexpr std::size_t kMaxItems = (std::size_t{1} << 31) - 1;

std::size_t* BlockOf(CXmlNode** items) { return reinterpret_cast<std::size_t*>(items) - 1; }

}  // namespace

void XmlNodeList::Insert(std::size_t index, CXmlNode* node) {
  const std::size_t capacity = onHeap_ != 0 ? *BlockOf(items_) : 0;
  if (size_ >= capacity) {  // full, or placed by a parse
    if (size_ >= kMaxItems) throw std::bad_alloc();
    const std::size_t grownCapacity = size_ < 4 ? 4 : 2 * std::size_t{size_};
    auto* block = static_cast<std::size_t*>(
        std::malloc(sizeof(std::size_t) + grownCapacity * sizeof(CXmlNode*)));
    if (block == nullptr) throw std::bad_alloc();
    *block = grownCapacity;
    auto* grown = reinterpret_cast<CXmlNode**>(block + 1);
    if (size_ > 0) std::memcpy(grown, items_, size_ * sizeof(CXmlNode*));
    if (onHeap_ != 0) std::free(BlockOf(items_));
    items_ = grown;
    onHeap_ = 1;
  }
  std::memmove(items_ + index + 1, items_ + index, (size_ - index) * sizeof(CXmlNode*));
  items_[index] = node;
  ++size_;
}

void XmlNodeList::Place(CXmlNode** items, std::size_t count) noexcept {
  Reset();
  items_ = items;
  size_ = static_cast<std::uint32_t>(count);
}

void XmlNodeList::FreeItems() noexcept {
  std::free(BlockOf(items_));
  onHeap_ = 0;
}
