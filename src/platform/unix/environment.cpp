// Environment variables on Linux and the values of %NAME% references.
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/environment_reference.h"
#include "platform/machine_root.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
// False when the variable is unset, emptying the buffer if it has room; otherwise whatever
// CopyFitting reports for fitting the value into `size` bytes.
bool GetEnvironmentText(const char* name, char* buffer, unsigned size) {
  if (name == nullptr) return false;
  const char* value = std::getenv(name);
  if (value == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return false;
  }
  return CopyFitting(value, buffer, size);
}

bool SetEnvironmentText(const char* name, const char* value) {
  // A name that is empty or holds '=' is refused before setenv sees it; a null value removes the
  // variable, and an existing value is overwritten.
  if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) return false;
  if (value == nullptr) return g_systemCalls.unsetenv(name) == 0;
  return g_systemCalls.setenv(name, value, 1) == 0;
}

bool ReferenceValue(const std::string& name, std::string& value) {
  if (const char* set = std::getenv(name.c_str())) {
    value = set;
    return true;
  }
  // ProgramFiles, when unset, is answered with MachinePath's "opt" folder; every other unset name
  // has no value.
  if (name == "ProgramFiles") {
    value = MachinePath("opt");
    return true;
  }
  return false;
}

}  // namespace gw::platform
