// Environment variables on Linux and the expansion of %NAME% references.
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/machine_root.h"
#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// Copies `text` and its NUL into `buffer`; false (and an empty buffer) when it does not fit.
bool CopyFitting(std::string_view text, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  if (text.size() + 1 > size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

// The value a reference expands to; null for an unknown name.
const char* ReferenceValue(const std::string& name, std::string& programFiles) {
  if (name.empty()) return nullptr;
  if (const char* value = std::getenv(name.c_str())) return value;
  if (name == "ProgramFiles") {
    programFiles = MachinePath("opt");
    return programFiles.c_str();
  }
  return nullptr;
}

}  // namespace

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
  if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) return false;
  if (value == nullptr) return g_systemCalls.unsetenv(name) == 0;
  return g_systemCalls.setenv(name, value, 1) == 0;
}

bool ExpandEnvironmentText(const char* text, char* buffer, unsigned size) {
  if (text == nullptr) return false;
  std::string result;
  std::string programFiles;
  std::string_view rest(text);
  while (!rest.empty()) {
    const auto open = rest.find('%');
    const auto close = open == std::string_view::npos ? open : rest.find('%', open + 1);
    if (close == std::string_view::npos) {
      result += rest;
      break;
    }
    result += rest.substr(0, open);
    const std::string name(rest.substr(open + 1, close - open - 1));
    if (const char* value = ReferenceValue(name, programFiles)) {
      result += value;
    } else {
      result += rest.substr(open, close - open + 1);
    }
    rest.remove_prefix(close + 1);
    // Nothing longer than the buffer is kept, however many references follow.
    if (result.size() >= size) break;
  }
  return CopyFitting(result, buffer, size);
}

}  // namespace gw::platform
