// XmlNodeArena: blocks handed out front to back, freed together with the last node.
#include "xml/xml_node_arena.h"

#include <cstdlib>
#include <utility>

namespace {

constexpr std::size_t RoundUp(std::size_t size) {
  return (size + XmlNodeArena::kAlignment - 1) & ~(XmlNodeArena::kAlignment - 1);
}

// Every block starts with the link to the block made before it.
struct BlockHeader {
  BlockHeader* previous;
};
constexpr std::size_t kHeaderSize = RoundUp(sizeof(BlockHeader));

}  // namespace

struct XmlNodeArena::Pool {
  // Nodes not deleted yet, once the arena has closed; until then it counts deletions down.
  std::ptrdiff_t live;
  bool open;         // the arena may still make nodes
  BlockHeader* last;
  const void* root;  // after a parse that succeeded: the node that reaches all others
  bool walk;         // some node holds memory of its own or nodes from elsewhere
};

namespace {

// The first block of the last pool freed on this thread, kept for the next one: for a
// small document, getting a block of that size from the heap and giving it back would
// cost as much as the parse itself.
struct SpareBlock {
  void* block = nullptr;
  ~SpareBlock() { std::free(block); }
};
thread_local SpareBlock t_spareFirstBlock;

// The pool lies in the first block, which goes last.
void Destroy(XmlNodeArena::Pool* pool) noexcept {
  for (BlockHeader* block = pool->last; block != nullptr;) {
    BlockHeader* previous = block->previous;
    if (previous == nullptr && t_spareFirstBlock.block == nullptr) {
      t_spareFirstBlock.block = block;
    } else {
      std::free(block);
    }
    block = previous;
  }
}

// A new block of `size` bytes (header included) linked into the pool; null when out of memory.
char* AddBlock(XmlNodeArena::Pool* pool, std::size_t size) noexcept {
  auto* block = static_cast<BlockHeader*>(std::malloc(size));
  if (block == nullptr) return nullptr;
  block->previous = pool->last;
  pool->last = block;
  return reinterpret_cast<char*>(block) + kHeaderSize;
}

}  // namespace

XmlNodeArena::~XmlNodeArena() {
  if (pool_ == nullptr) return;
  pool_->open = false;
  pool_->live += static_cast<std::ptrdiff_t>(made_);
  if (pool_->live == 0) Destroy(pool_);
}

bool XmlNodeArena::MakePool() noexcept {
  auto* first = static_cast<BlockHeader*>(std::exchange(t_spareFirstBlock.block, nullptr));
  if (first == nullptr) first = static_cast<BlockHeader*>(std::malloc(kFirstBlockSize));
  if (first == nullptr) return false;
  first->previous = nullptr;
  char* start = reinterpret_cast<char*>(first) + kHeaderSize;
  pool_ = reinterpret_cast<Pool*>(start);
  *pool_ = {0, true, first, nullptr, false};
  cursor_ = start + RoundUp(sizeof(Pool));
  limit_ = reinterpret_cast<char*>(first) + kFirstBlockSize;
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
  // A large piece (the copy of a large text) gets a block of its own, so that the
  // block being filled stays in use.
  if (size > kLargestBlockSize / 4 || kHeaderSize + size > nextBlockSize_) {
    return AddBlock(pool_, kHeaderSize + size);
  }
  const std::size_t blockSize = nextBlockSize_;
  char* fresh = AddBlock(pool_, blockSize);
  if (fresh == nullptr) return nullptr;
  if (nextBlockSize_ < kLargestBlockSize) nextBlockSize_ *= 2;
  cursor_ = fresh + size;
  limit_ = fresh + (blockSize - kHeaderSize);
  return fresh;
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
