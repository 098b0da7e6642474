// XmlNodeArena: blocks handed out front to back, freed together with the last node.
#include "xml/xml_node_arena.h"

#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "platform/aligned_memory.h"

namespace gw::xml {

namespace {

constexpr std::size_t RoundUp(std::size_t size) {
  return (size + XmlNodeArena::kAlignment - 1) & ~(XmlNodeArena::kAlignment - 1);
}

}  // namespace

struct XmlNodeArena::Pool {
  // Nodes not deleted yet, once the arena has closed; until then it counts deletions down.
  std::ptrdiff_t live;
  bool open;         // the arena may still make nodes
  BlockHeader* last;
  const void* root;  // after a parse that succeeded: the node that reaches all others
  bool walk;         // some node holds memory of its own or nodes from elsewhere
  std::string* keptText;  // in the pool's memory; null when the nodes view a copy
};

namespace {

constexpr std::size_t kHeaderSize = 2 * sizeof(void*);

// The first block of the last pool freed on this thread, kept for the next one: for a
// small document, getting a block of that size from the heap and giving it back would
// cost as much as the parse itself.
// A tree freed while the thread ends, after this is gone, frees its block itself.
struct SpareBlock {
  void* block = nullptr;
  bool gone = false;
  ~SpareBlock() {
    platform::FreeAligned(block);
    block = nullptr;
    gone = true;
  }
};
thread_local SpareBlock t_spareFirstBlock;

}  // namespace

// The pool lies in the first block, which goes last.
void XmlNodeArena::Destroy(Pool* pool) noexcept {
  if (pool->keptText != nullptr) std::destroy_at(pool->keptText);
  for (BlockHeader* block = pool->last; block != nullptr;) {
    BlockHeader* previous = block->previous;
    if (previous == nullptr && t_spareFirstBlock.block == nullptr && !t_spareFirstBlock.gone) {
      t_spareFirstBlock.block = block;
    } else {
      platform::FreeAligned(block);
    }
    block = previous;
  }
}

char* XmlNodeArena::AddBlock(std::size_t size, bool forNodes) noexcept {
  // Blocks for nodes are aligned to their size (a power of two), see PoolOf.
  void* memory = platform::AllocateAligned(size, forNodes ? size : alignof(std::max_align_t));
  if (memory == nullptr) return nullptr;
  auto* block = static_cast<BlockHeader*>(memory);
  block->previous = pool_->last;
  block->pool = pool_;
  pool_->last = block;
  return static_cast<char*>(memory) + kHeaderSize;
}

XmlNodeArena::~XmlNodeArena() {
  if (pool_ == nullptr) return;
  pool_->open = false;
  pool_->live += static_cast<std::ptrdiff_t>(made_);
  if (pool_->live == 0) Destroy(pool_);
}

bool XmlNodeArena::MakePool() noexcept {
  static_assert(sizeof(BlockHeader) <= kHeaderSize && std::has_single_bit(kFirstBlockSize));
  void* memory = std::exchange(t_spareFirstBlock.block, nullptr);
  if (memory == nullptr) memory = platform::AllocateAligned(kFirstBlockSize, kFirstBlockSize);
  if (memory == nullptr) return false;
  auto* first = static_cast<BlockHeader*>(memory);
  char* start = static_cast<char*>(memory) + kHeaderSize;
  pool_ = reinterpret_cast<Pool*>(start);
  *pool_ = {0, true, first, nullptr, false, nullptr};
  *first = {nullptr, pool_};
  cursor_ = start + RoundUp(sizeof(Pool));
  limit_ = static_cast<char*>(memory) + kFirstBlockSize;
  blockShift_ = static_cast<std::uint8_t>(std::countr_zero(kFirstBlockSize));
  nextBlockSize_ = 2 * kFirstBlockSize;
  return true;
}

void* XmlNodeArena::AllocateInNewBlock(std::size_t size) noexcept {
  if (pool_ == nullptr) {
    if (!MakePool()) return nullptr;
    if (static_cast<std::size_t>(limit_ - cursor_) > size) {
      void* memory = cursor_;
      cursor_ += size;
      return memory;
    }
  }
  // A large piece gets a block of its own, so that the block being filled stays in use.
  if (size > kLargestBlockSize / 4 || kHeaderSize + size > nextBlockSize_) {
    return AddBlock(kHeaderSize + size, false);
  }
  const std::size_t blockSize = nextBlockSize_;
  char* fresh = AddBlock(blockSize, true);
  if (fresh == nullptr) return nullptr;
  blockShift_ = static_cast<std::uint8_t>(std::countr_zero(blockSize));
  if (nextBlockSize_ < kLargestBlockSize) nextBlockSize_ *= 2;
  cursor_ = fresh + size;
  limit_ = fresh + (blockSize - kHeaderSize);
  return fresh;
}

bool XmlNodeArena::KeepText(std::string&& text) noexcept {
  void* memory = AllocateBytes(sizeof(std::string));
  if (memory == nullptr) return false;
  pool_->keptText = ::new (memory) std::string(std::move(text));
  return true;
}

void XmlNodeArena::FreeNode(Pool* pool) noexcept {
  if (--pool->live == 0 && !pool->open) Destroy(pool);
}

void XmlNodeArena::SetRoot(const void* root) noexcept {
  if (pool_ != nullptr) pool_->root = root;
}

void XmlNodeArena::NeedWalk(Pool* pool) noexcept { pool->walk = true; }

bool XmlNodeArena::TakesAllWith(Pool* pool, const void* node) noexcept {
  if (pool->root != node || pool->walk) return false;
  pool->live = 1;  // the root's own deletion frees the pool
  return true;
}

}  // namespace gw::xml
