// The registry file's format, read into memory: decoding of the file to UTF-8 text,
// its logical lines, and the keys and values those lines leave behind.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace gw::platform {

struct StoredValue {
  std::uint32_t type;
  std::string data;  // the bytes a read hands out (texts as UTF-8 with their NULs)
};

// Key paths and value names are kept in ASCII lower case, so lookups ignore case.
// A key is "lm" or "cu" for the hive, followed by '\' and its path below the hive.
using StoredKey = std::map<std::string, StoredValue>;
using RegistryContent = std::map<std::string, StoredKey>;

// A file larger than this reads as an empty registry: the registry is a few keys.
constexpr std::size_t kMaxRegistryFileBytes = 4 * 1024 * 1024;

// The keys and values of a whole file. A file without the header line, or in an
// encoding other than UTF-8 or UTF-16LE with its BOM, gives nothing; a malformed line is
// skipped.
RegistryContent ParseRegistryFile(std::string_view bytes);

// The lookup form of a key: its hive's prefix and the path in lower case, without
// trailing '\'.
std::string StoredKeyName(RegistryHive hive, std::string_view keyPath);

// ReadRegistryValue and RegistryKeyExists (registry.h) on the registry file of the
// machine root: the whole registry on Linux, a machine root's registry on Windows.
bool ReadRegistryFileValue(RegistryHive hive, const char* keyPath, const char* valueName,
                           void* buffer, unsigned* size, RegistryType* type);
bool RegistryFileKeyExists(RegistryHive hive, const char* keyPath);

// ASCII lower case of `text`.
std::string LowerAscii(std::string_view text);

}  // namespace gw::platform
