// The expansion of %NAME% references and the copy into a caller's buffer, the same on
// both systems.
#include "platform/environment.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/environment_reference.h"

namespace gw::platform {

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

bool ExpandEnvironmentText(const char* text, char* buffer, unsigned size) {
  if (text == nullptr) return false;
  std::string result;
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
    std::string value;
    if (!name.empty() && ReferenceValue(name, value)) {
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
