// Read-only registry, kept in a text file in the registry-editor export format.
// The file is read anew on every call: it is small and the program reads few values.
#pragma once

#include <cstdint>

namespace platform {

enum class RegistryHive { LocalMachine, CurrentUser };

enum class RegistryType : std::uint32_t {
  None = 0,
  String = 1,        // "text"
  ExpandString = 2,  // hex(2):
  Binary = 3,        // hex:
  Dword = 4,         // dword:
  MultiString = 7,   // hex(7):
};

// Reads a value as RegQueryValueEx does. `*size` holds the buffer's size on entry and the
// value's size in bytes on success. Texts come back as UTF-8 with their NUL counted in
// the size (a multi-text ends in two NULs); a dword is 4 bytes in host order.
// False when the key or the value is missing, or when the value does not fit
// (then nothing is written). `type` may be null. `keyPath` uses '\' and names a key below
// the hive (such as "SOFTWARE\Marlo\Corvane\CVWM"); an empty or null `valueName` reads the
// default value ("@").
bool ReadRegistryValue(RegistryHive hive, const char* keyPath, const char* valueName,
                       void* buffer, unsigned* size, RegistryType* type);

// True when the key exists (it can be opened).
bool RegistryKeyExists(RegistryHive hive, const char* keyPath);

}  // namespace platform
