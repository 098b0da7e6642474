// Reading registry values on Windows: the real registry through RegOpenKeyExW and
// RegQueryValueExW, with the design's keys as they are.
//
// Windows choices: keys are opened for query only, in the registry view of the program
// (64-bit). Texts (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are read as UTF-16 and handed out
// as UTF-8 with their NULs, so that the sizes a caller sees are those of the UTF-8 text,
// as on Linux; environment references are not expanded. A machine root (GATEWRIGHT_SYSROOT)
// brings its own registry, the registry file below it, as on Linux: the tests and the
// demo never touch the machine's registry.
#include "platform/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry_file.h"
#include "platform/win32/machine_root_given.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

HKEY HiveKey(RegistryHive hive) {
  return hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// A key opened for query, closed when it goes.
class OpenKey {
 public:
  OpenKey(RegistryHive hive, const char* keyPath) {
    if (g_systemCalls.RegOpenKeyExW(HiveKey(hive), Wide(keyPath).c_str(), 0, KEY_QUERY_VALUE,
                                    &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~OpenKey() {
    if (key_ != nullptr) g_systemCalls.RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The stored bytes of a text value as UTF-8 with its NULs: one after the text, and a
// second one after the last text of a multi-text.
std::string Utf8OfStoredText(const std::vector<BYTE>& stored, DWORD type) {
  std::wstring units(stored.size() / sizeof(wchar_t), L'\0');
  std::memcpy(units.data(), stored.data(), units.size() * sizeof(wchar_t));
  // A value stored without its terminator gets one; one stored with it keeps it.
  if (units.empty() || units.back() != L'\0') units.push_back(L'\0');
  if (type == REG_MULTI_SZ && (units.size() < 2 || units[units.size() - 2] != L'\0')) {
    units.push_back(L'\0');
  }
  return Narrow(units);
}

}  // namespace

bool ReadRegistryValue(RegistryHive hive, const char* keyPath, const char* valueName, void* buffer,
                       unsigned* size, RegistryType* type) {
  if (keyPath == nullptr || size == nullptr) return false;
  if (MachineRootGiven())
    return ReadRegistryFileValue(hive, keyPath, valueName, buffer, size, type);
  const OpenKey key(hive, keyPath);
  if (key.Get() == nullptr) return false;
  const std::wstring name = Wide(valueName != nullptr ? valueName : "");
  DWORD storedType = REG_NONE;
  DWORD storedSize = 0;
  if (g_systemCalls.RegQueryValueExW(key.Get(), name.c_str(), nullptr, &storedType, nullptr,
                                     &storedSize) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<BYTE> stored(storedSize);
  if (storedSize > 0 &&
      g_systemCalls.RegQueryValueExW(key.Get(), name.c_str(), nullptr, &storedType, stored.data(),
                                     &storedSize) != ERROR_SUCCESS) {
    return false;
  }
  stored.resize(storedSize);
  const std::string data = IsText(storedType) ? Utf8OfStoredText(stored, storedType)
                                              : std::string(stored.begin(), stored.end());
  if (buffer != nullptr) {
    if (data.size() > *size) return false;
    std::memcpy(buffer, data.data(), data.size());
  }
  *size = static_cast<unsigned>(data.size());
  if (type != nullptr) *type = static_cast<RegistryType>(storedType);
  return true;
}

bool RegistryKeyExists(RegistryHive hive, const char* keyPath) {
  if (keyPath == nullptr) return false;
  if (MachineRootGiven()) return RegistryFileKeyExists(hive, keyPath);
  const OpenKey key(hive, keyPath);
  return key.Get() != nullptr;
}

}  // namespace gw::platform
