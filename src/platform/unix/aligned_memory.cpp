// Aligned memory blocks on Linux: C11's aligned_alloc, freed by free.
#include "platform/aligned_memory.h"

#include <cstdlib>

namespace gw::platform {

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
  return std::aligned_alloc(alignment, size);
}

void FreeAligned(void* block) noexcept { std::free(block); }

}  // namespace gw::platform
