// Aligned memory blocks on Windows: the C runtime's _aligned_malloc, which has its own
// free (Windows has no aligned_alloc).
#include "platform/aligned_memory.h"

#include <malloc.h>

namespace gw::platform {

void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept {
  return _aligned_malloc(size, alignment);
}

void FreeAligned(void* block) noexcept { _aligned_free(block); }

}  // namespace gw::platform
