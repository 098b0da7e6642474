// Identifier and parameter name syntax: result, message and position per case.
#include "diagnostics/identifier_syntax.h"

#include <gtest/gtest.h>

#include <string>

namespace gw::diagnostics {

namespace {

// position is where the validator reports the fault. The harness starts it at 0, so 0 also means
// none was reported.
struct SyntaxCase {
  std::string text;
  int result;
  const char* message;  // null: none set
  std::size_t position;
};

// message and position are set to null and 0 before each call. A validator that leaves them
// untouched therefore reads as reporting no message at position 0.
template <std::size_t N>
void ExpectSyntax(int (*validate)(std::string_view, const char**, std::size_t*),
                  const SyntaxCase (&cases)[N]) {
  for (const SyntaxCase& c : cases) {
    const char* message = nullptr;
    std::size_t position = 0;
    EXPECT_EQ(validate(c.text, &message, &position), c.result) << c.text;
    EXPECT_STREQ(message, c.message) << c.text;
    EXPECT_EQ(position, c.position) << c.text;
  }
}

// On success the result is the component count. Five components give the negative count, −5, with
// a message; every other fault gives 0.
TEST(ValidateIdentifier, CountsComponentsOrSaysWhatIsWrong) {
  const SyntaxCase cases[] = {
      {"internal", 1, nullptr, 0},
      {"internal.httpbase.http.connectfailed", 4, nullptr, 0},
      {"a-b_c.D9", 2, nullptr, 0},
      {"a.b.c.d.e", -5, "Invalid number of components in ID", 0},
      {"", 0, "ID doesn't start with an alpha character", 0},
      {"9lives", 0, "ID doesn't start with an alpha character", 0},
      {"a" + std::string(62, 'b'), 1, nullptr, 0},
      {"a" + std::string(63, 'b'), 0, "ID has invalid length", 0},
      {"a.b c", 0, "Invalid character in ID", 3},
      {"a.\xC3\xA4", 0, "Invalid character in ID", 2},
      {"a..b", 0, "Zero length component in ID", 2},
      {"a.b.", 0, "Zero length component in ID", 4},
  };
  ExpectSyntax(ValidateIdentifier, cases);
}

// ValidateName returns 0 when valid and 1 when not. 30 characters pass and 31 fail. Underscores
// are allowed after the first character, and the '.' is reported at index 3.
TEST(ValidateName, AcceptsShortAlphanumericNamesOnly) {
  const SyntaxCase cases[] = {
      {"status", 0, nullptr, 0},
      {"alert_edition", 0, nullptr, 0},
      {"a" + std::string(29, '_'), 0, nullptr, 0},
      {"a" + std::string(30, '_'), 1, "Name has invalid length", 0},
      {"", 1, "Name has invalid length", 0},
      {"_x", 1, "Name doesn't start with an alpha character", 0},
      {"con.nect", 1, "Invalid character in name", 3},
  };
  ExpectSyntax(ValidateName, cases);
}

}  // namespace

}  // namespace gw::diagnostics
