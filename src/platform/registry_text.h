// Reads a registry value as text that is always NUL-terminated, whatever its stored type.
#pragma once

#include "platform/registry.h"

namespace gw::platform {

// True and the value in `buffer` when it was read and fits `size` with a terminating NUL;
// false and an empty `buffer` otherwise. A value stored without a NUL (binary, dword) is
// terminated after its last byte when there is room for it.
bool ReadRegistryText(RegistryHive hive, const char* keyPath, const char* valueName,
                      char* buffer, unsigned size);

}  // namespace gw::platform
