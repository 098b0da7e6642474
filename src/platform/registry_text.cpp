// Registry values read as text that always ends in a NUL.
#include "platform/registry_text.h"

#include <cstring>

namespace gw::platform {

bool ReadRegistryText(RegistryHive hive, const char* keyPath, const char* valueName,
                      char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  // Zeroed first, so any value shorter than the buffer ends in a NUL even when the registry
  // stored it without one.
  std::memset(buffer, 0, size);
  unsigned read = size;
  if (!ReadRegistryValue(hive, keyPath, valueName, buffer, &read, nullptr) ||
      std::memchr(buffer, '\0', size) == nullptr) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace gw::platform
