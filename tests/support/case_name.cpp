// Names of table-driven test cases from an index and a sketch of the row's text.
#include "support/case_name.h"

namespace test_support {

std::string CaseName(std::size_t index, std::string_view text) {
  constexpr std::size_t kSketchLength = 24;
  std::string name = std::to_string(index);
  bool inRun = false;
  for (const char c : text) {
    if (name.size() >= kSketchLength) break;
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letterOrDigit && !inRun) name += '_';
    if (letterOrDigit) name += c;
    inRun = letterOrDigit;
  }
  return name;
}

}  // namespace test_support
