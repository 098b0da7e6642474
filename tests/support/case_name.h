// Names of table-driven test cases: short, readable and the same in every build, for
// tables whose rows carry no name of their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_support {

// The row's index and a sketch of its text: the letter and digit runs joined by '_', cut
// to a few words ("3_a_b_lt_c" for row 3, "<a b='&lt;c'>"). The index keeps the name
// unique when two rows sketch alike.
std::string CaseName(std::size_t index, std::string_view text);

// A row's text field as CaseName reads it (a null text sketches as nothing).
inline std::string_view CaseText(std::string_view text) { return text; }
inline std::string_view CaseText(const char* text) {
  return text != nullptr ? std::string_view(text) : std::string_view();
}

// The generator for INSTANTIATE_TEST_SUITE_P: the name of a row from its `field`.
template <auto Field>
struct CaseNameOf {
  template <class Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.index, CaseText(info.param.*Field));
  }
};

}  // namespace test_support
