// Reading registry values from the registry file.
#include "platform/registry.h"

#include <cstring>

#include "platform/files.h"
#include "platform/machine_root.h"
#include "platform/unix/registry_file.h"

namespace gw::platform {
namespace {

// A missing or unreadable file is an empty registry.
RegistryContent LoadRegistry() {
  std::string bytes;
  if (!ReadWholeFile(RegistryFilePath().c_str(), kMaxRegistryFileBytes, bytes)) return {};
  return ParseRegistryFile(bytes);
}

}  // namespace

bool ReadRegistryValue(RegistryHive hive, const char* keyPath, const char* valueName,
                       void* buffer, unsigned* size, RegistryType* type) {
  if (keyPath == nullptr || size == nullptr) return false;
  const RegistryContent content = LoadRegistry();
  const auto key = content.find(StoredKeyName(hive, keyPath));
  if (key == content.end()) return false;
  const auto value = key->second.find(LowerAscii(valueName != nullptr ? valueName : ""));
  if (value == key->second.end()) return false;
  const std::string& data = value->second.data;
  if (buffer != nullptr) {
    if (data.size() > *size) return false;
    std::memcpy(buffer, data.data(), data.size());
  }
  *size = static_cast<unsigned>(data.size());
  if (type != nullptr) *type = static_cast<RegistryType>(value->second.type);
  return true;
}

bool RegistryKeyExists(RegistryHive hive, const char* keyPath) {
  if (keyPath == nullptr) return false;
  const RegistryContent content = LoadRegistry();
  const std::string key = StoredKeyName(hive, keyPath);
  if (content.contains(key)) return true;
  // A key named in the file brings the keys above it into being.
  const std::string under = key + '\\';
  const auto below = content.lower_bound(under);
  return below != content.end() && below->first.starts_with(under);
}

}  // namespace gw::platform
