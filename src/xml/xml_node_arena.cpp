// XmlNodeArena: blocks handed out front to back, each counting its live allocations.
#include "xml/xml_node_arena.h"

#include <cstdlib>

namespace {

constexpr std::size_t RoundUp(std::size_t size) {
  return (size + XmlNodeArena::kAlignment - 1) & ~(XmlNodeArena::kAlignment - 1);
}

}  // namespace

struct XmlNodeArena::Block {
  std::size_t live;  // allocations not given back yet
  bool open;         // still the arena's current block: more allocations may follow
};

XmlNodeArena::~XmlNodeArena() { CloseCurrent(); }

void XmlNodeArena::CloseCurrent() noexcept {
  if (current_ == nullptr) return;
  current_->open = false;
  if (current_->live == 0) std::free(current_);
  current_ = nullptr;
}

void* XmlNodeArena::Allocate(std::size_t size, Block** block) noexcept {
  size = RoundUp(size);
  if (current_ == nullptr || static_cast<std::size_t>(limit_ - cursor_) < size) {
    const std::size_t header = RoundUp(sizeof(Block));
    const std::size_t blockSize = nextBlockSize_ < header + size ? header + size : nextBlockSize_;
    auto* fresh = static_cast<Block*>(std::malloc(blockSize));
    if (fresh == nullptr) return nullptr;
    if (nextBlockSize_ < kLargestBlockSize) nextBlockSize_ *= 2;
    CloseCurrent();
    *fresh = {0, true};
    current_ = fresh;
    cursor_ = reinterpret_cast<char*>(fresh) + header;
    limit_ = reinterpret_cast<char*>(fresh) + blockSize;
  }
  void* memory = cursor_;
  cursor_ += size;
  ++current_->live;
  *block = current_;
  return memory;
}

void XmlNodeArena::Free(Block* block) noexcept {
  if (--block->live == 0 && !block->open) std::free(block);
}
