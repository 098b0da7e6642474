// Environment variables on Windows and the values of %NAME% references.
//
// Windows choices: variables are the process's own (GetEnvironmentVariableW and
// SetEnvironmentVariableW, which the programs it starts inherit), not the C runtime's
// copy. Names compare without regard to letter case, as Windows compares them.
// %ProgramFiles%, should the environment lack it, is <root>/opt, as on Linux.
#include "platform/environment.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/environment_reference.h"
#include "platform/machine_root.h"
#include "platform/text.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

// The variable's value; false when it is unset.
bool Value(const char* name, std::string& value) {
  const std::wstring wide = Wide(name);
  std::wstring units(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = g_systemCalls.GetEnvironmentVariableW(wide.c_str(), units.data(),
                                                               static_cast<DWORD>(units.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value.clear();
      return true;
    }
    if (length < units.size()) {
      value = Narrow(std::wstring_view(units.data(), length));
      return true;
    }
    units.resize(length);  // the size it needs, its NUL counted
  }
}

}  // namespace

bool GetEnvironmentText(const char* name, char* buffer, unsigned size) {
  if (name == nullptr) return false;
  std::string value;
  if (!Value(name, value)) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return false;
  }
  return CopyFitting(value, buffer, size);
}

bool SetEnvironmentText(const char* name, const char* value) {
  if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) return false;
  return g_systemCalls.SetEnvironmentVariableW(
             Wide(name).c_str(), value != nullptr ? Wide(value).c_str() : nullptr) != FALSE;
}

bool ReferenceValue(const std::string& name, std::string& value) {
  if (Value(name.c_str(), value)) return true;
  if (EqualsNoCase(name, "ProgramFiles")) {
    value = MachinePath("opt");
    return true;
  }
  return false;
}

}  // namespace gw::platform
