// Memory for the nodes that one parse makes: carved out of a few large blocks instead of
// one heap block per node, which makes building and deleting a large document cheaper.
// Each block goes back to the heap as soon as the last node in it has been deleted, so
// every node keeps its own lifetime and is still deleted one by one through its owner,
// and the blocks of a large tree are released while its memory is still in the cache.
// No locks: like the tree it serves, an arena is used by one thread at a time.
#pragma once

#include <cstddef>

class XmlNodeArena {
 public:
  struct Block;

  // Every allocation is aligned to this.
  static constexpr std::size_t kAlignment = alignof(void*);

  XmlNodeArena() = default;
  // The arena makes no more allocations; blocks still in use stay until they are free.
  ~XmlNodeArena();
  XmlNodeArena(const XmlNodeArena&) = delete;
  XmlNodeArena& operator=(const XmlNodeArena&) = delete;

  // `size` bytes from the block that `block` receives; null when out of memory.
  void* Allocate(std::size_t size, Block** block) noexcept;
  // One allocation of `block` given back; the block is freed with its last one.
  static void Free(Block* block) noexcept;

 private:
  void CloseCurrent() noexcept;

  // Blocks grow from a few kilobytes (a settings file) to a megabyte (a large catalog).
  static constexpr std::size_t kFirstBlockSize = 4096;
  static constexpr std::size_t kLargestBlockSize = 1 << 20;

  Block* current_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t nextBlockSize_ = kFirstBlockSize;
};
