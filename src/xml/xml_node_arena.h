// Memory for what one parse makes: its nodes, their lists, a copy of the text and the
// texts joined from several runs, carved out of a few large blocks instead of one heap
// block each. The nodes point into that memory for their names and texts, so it all stays
// until the last node of the parse has been deleted (nodes are still deleted one by one
// through their owners, and a node may outlive the others of its parse); then every block
// goes back to the heap at once.
// No locks: like the tree it serves, an arena is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gw::xml {

class XmlNodeArena {
 public:
  // The blocks of one arena and the count of its live nodes.
  struct Pool;

  // Every allocation is aligned to this.
  static constexpr std::size_t kAlignment = alignof(void*);

  XmlNodeArena() = default;
  // The arena makes no more allocations; its memory stays while nodes of it live.
  ~XmlNodeArena();
  XmlNodeArena(const XmlNodeArena&) = delete;
  XmlNodeArena& operator=(const XmlNodeArena&) = delete;

  // Memory for a node of `size` bytes; null when out of memory. Nodes lie in blocks
  // aligned to their size, so that a node finds its pool from its own address and
  // `blockShift` (the block size's power of two), which the node keeps: a word per node
  // less than recording the pool with each.
  void* AllocateNode(std::size_t size, std::uint8_t* blockShift) noexcept {
    void* memory = AllocateBytes(size);
    if (memory == nullptr) return nullptr;
    ++made_;
    *blockShift = blockShift_;
    return memory;
  }
  // The pool of a node made with AllocateNode.
  static Pool* PoolOf(const void* node, std::uint8_t blockShift) noexcept {
    const std::uintptr_t block =
        reinterpret_cast<std::uintptr_t>(node) & ~((std::uintptr_t{1} << blockShift) - 1);
    return reinterpret_cast<const BlockHeader*>(block)->pool;
  }
  // Memory that lives as long as the arena's nodes; null when out of memory.
  void* AllocateBytes(std::size_t size) noexcept {
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (static_cast<std::size_t>(limit_ - cursor_) <= size) return AllocateInNewBlock(size);
    void* memory = cursor_;
    cursor_ += size;
    // A large tree is written to memory the caches no longer hold: asking for the lines a
    // few dozen nodes ahead, for writing, keeps each node's stores from waiting on memory.
    // Only inside the block: hints past its end made a small document 5 % slower.
    if (static_cast<std::size_t>(limit_ - cursor_) > kWriteAhead) {
      __builtin_prefetch(cursor_ + kWriteAhead, 1);
    }
    return memory;
  }
  // One node of `pool` deleted; the memory goes with its last one.
  static void FreeNode(Pool* pool) noexcept;

  // After a parse that succeeded: `root` reaches every node of the arena. While no node
  // holds memory of its own or nodes from elsewhere, deleting the root frees them all at
  // once, without a walk through the tree.
  void SetRoot(const void* root) noexcept;
  // A node of `pool` now holds memory of its own or nodes from elsewhere.
  static void NeedWalk(Pool* pool) noexcept;
  // True when deleting `node` may skip its descendants: they all go with the pool.
  static bool TakesAllWith(Pool* pool, const void* node) noexcept;

 private:
  // Every block starts with this.
  struct BlockHeader {
    BlockHeader* previous;  // the block made before it
    Pool* pool;
  };

  static void Destroy(Pool* pool) noexcept;
  bool MakePool() noexcept;
  // A block of `size` bytes (header included) linked into the pool; null when out of
  // memory.
  char* AddBlock(std::size_t size, bool forNodes) noexcept;
  void* AllocateInNewBlock(std::size_t size) noexcept;

  // Blocks grow from a few kilobytes (a settings file) to 64 KiB (a large catalog); a
  // larger piece (the copy of a large text) gets a block of its own, which holds no node.
  static constexpr std::size_t kFirstBlockSize = 4096;
  static constexpr std::size_t kLargestBlockSize = 1 << 16;
  static constexpr std::size_t kWriteAhead = 2048;

  Pool* pool_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t nextBlockSize_ = kFirstBlockSize;
  std::uint8_t blockShift_ = 0;  // of the block being filled
  std::size_t made_ = 0;  // nodes made; the pool learns the count when the arena closes
};

}  // namespace gw::xml
