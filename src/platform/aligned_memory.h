// Memory blocks aligned to a power of two (the XML node arena's blocks), which the two
// systems' C runtimes allocate and free with different calls.
#pragma once

#include <cstddef>

namespace gw::platform {

// A block of `size` bytes (a multiple of `alignment`) at an address that is a multiple
// of `alignment` (a power of two); null when there is no memory. Freed only by
// FreeAligned.
void* AllocateAligned(std::size_t size, std::size_t alignment) noexcept;
void FreeAligned(void* block) noexcept;

}  // namespace gw::platform
