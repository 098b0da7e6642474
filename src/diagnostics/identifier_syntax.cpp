// The syntax of event identifiers and parameter names.
#include "diagnostics/identifier_syntax.h"

namespace gw::diagnostics {

namespace {

constexpr std::size_t kMaxIdentifierLength = 63;
constexpr std::size_t kMaxNameLength = 30;
constexpr int kMaxComponents = 4;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }

// Fail always returns 0, the invalid result of ValidateIdentifier; ValidateName ignores it and
// returns 1 instead.
int Fail(const char* why, std::size_t at, const char** message, std::size_t* position) {
  if (message != nullptr) *message = why;
  if (position != nullptr) *position = at;
  return 0;
}

}  // namespace

int ValidateIdentifier(std::string_view id, const char** message, std::size_t* position) {
  // Empty is tested first, so id[0] is never read past the end.
  if (id.empty() || !IsAlpha(id[0])) {
    return Fail("ID doesn't start with an alpha character", 0, message, position);
  }
  // Lengths up to 63 pass; the position of a length failure is 0.
  if (id.size() > kMaxIdentifierLength) return Fail("ID has invalid length", 0, message, position);
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    // Characters are checked before components, so position points at the first bad character.
    if (!IsAlnum(c) && c != '.' && c != '-' && c != '_') {
      return Fail("Invalid character in ID", i, message, position);
    }
  }
  int count = 0;
  // Each pass takes the text between start and the next dot. For "a.b..c" the components are "a"
  // and "b", then start 4 meets the dot at 4 and fails there. For "ab." the empty component after
  // the dot fails at position 3.
  for (std::size_t start = 0;;) {
    const std::size_t dot = id.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? id.size() : dot;
    if (end == start) return Fail("Zero length component in ID", start, message, position);
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count > kMaxComponents) {
    Fail("Invalid number of components in ID", 0, message, position);
    // For example, "a.b.c.d.e" gives -5 with the message set and position 0.
    return -count;
  }
  return count;
}

int ValidateName(std::string_view name, const char** message, std::size_t* position) {
  // Names of 1 to 30 characters pass the length check; empty is tested first, so name[0] below is
  // always valid.
  if (name.empty() || name.size() > kMaxNameLength) {
    Fail("Name has invalid length", 0, message, position);
    return 1;
  }
  if (!IsAlpha(name[0])) {
    Fail("Name doesn't start with an alpha character", 0, message, position);
    return 1;
  }
  // The scan starts at 1 because index 0 was checked as a letter; unlike identifiers, names allow
  // neither '.' nor '-'.
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (!IsAlnum(name[i]) && name[i] != '_') {
      Fail("Invalid character in name", i, message, position);
      return 1;
    }
  }
  return 0;
}

}  // namespace gw::diagnostics
