// Reading registry values on Linux: the registry is the machine root's registry file.
#include "platform/registry.h"

#include "platform/registry_file.h"

namespace gw::platform {

bool ReadRegistryValue(RegistryHive hive, const char* keyPath, const char* valueName,
                       void* buffer, unsigned* size, RegistryType* type) {
  return ReadRegistryFileValue(hive, keyPath, valueName, buffer, size, type);
}

bool RegistryKeyExists(RegistryHive hive, const char* keyPath) {
  return RegistryFileKeyExists(hive, keyPath);
}

}  // namespace gw::platform
