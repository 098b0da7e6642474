// XmlNodeItems: placed node arrays and their move to the heap when they grow.
#include "xml/xml_node_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace gw::xml {

namespace {

// Either count keeps to 31 bits, so the two together fit this.
constexpr std::size_t kMaxItems = (std::size_t{1} << 31) - 1;

// A heap array's block: its capacity, then the items.
std::size_t* BlockOf(CXmlNode** items) { return reinterpret_cast<std::size_t*>(items) - 1; }

}  // namespace

void XmlNodeItems::Insert(std::size_t index, CXmlNode* node) {
  const std::size_t size = std::size_t{attributeCount_} + childCount_;
  const std::size_t capacity = onHeap_ != 0 ? *BlockOf(items_) : 0;
  if (size >= capacity) {  // full, or placed by a parse
    if (attributeCount_ >= kMaxItems || childCount_ >= kMaxItems) throw std::bad_alloc();
    const std::size_t grownCapacity = size < 4 ? 4 : 2 * size;
    auto* block = static_cast<std::size_t*>(
        std::malloc(sizeof(std::size_t) + grownCapacity * sizeof(CXmlNode*)));
    if (block == nullptr) throw std::bad_alloc();
    *block = grownCapacity;
    auto* grown = reinterpret_cast<CXmlNode**>(block + 1);
    if (size > 0) std::memcpy(grown, items_, size * sizeof(CXmlNode*));
    if (onHeap_ != 0) std::free(BlockOf(items_));
    items_ = grown;
    onHeap_ = 1;
  }
  std::memmove(items_ + index + 1, items_ + index, (size - index) * sizeof(CXmlNode*));
  items_[index] = node;
}

void XmlNodeItems::Place(CXmlNode** items, std::size_t attributes, std::size_t children) noexcept {
  Reset();
  items_ = items;
  attributeCount_ = static_cast<std::uint32_t>(attributes);
  childCount_ = static_cast<std::uint32_t>(children);
}

void XmlNodeItems::FreeItems() noexcept {
  std::free(BlockOf(items_));
  onHeap_ = 0;
}

}  // namespace gw::xml
