// Read-only registry, kept in a text file in the registry-editor export format.
// The file is read anew on every call: it is small and the program reads few values.
#pragma once

#include <cstdint>

namespace gw::platform {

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
// default value ("@"). A null `buffer` asks for the size only: true with `*size` set.
// Linux choices: the file is read anew by every call (no cache to go stale). A key that
// is named in the file brings every key above it into being, as a registry editor
// import does; "[-key]" removes the key and all keys below it. A REGEDIT4 file holds the
// texts of hex(1), hex(2) and hex(7) as UTF-8 bytes (its code page), a version 5.00
// file as UTF-16LE. Escapes other than \\ and \" make a line malformed. A registry
// file larger than 4 MiB reads as empty.
bool ReadRegistryValue(RegistryHive hive, const char* keyPath, const char* valueName,
                       void* buffer, unsigned* size, RegistryType* type);

// True when the key exists (it can be opened).
bool RegistryKeyExists(RegistryHive hive, const char* keyPath);

}  // namespace gw::platform
