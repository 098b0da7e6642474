// The syntax of diagnostic event identifiers ("internal.httpbase.http.connectfailed")
// and of their parameter names.
#pragma once

#include <cstddef>
#include <string_view>

namespace gw::diagnostics {

// The number of components (1 to 4) of a valid identifier: it starts with an ASCII
// letter, is shorter than 64 characters, holds only letters, digits, '.', '-' and '_',
// and no component is empty. 0 for an invalid one, minus the count for more than four
// components. `message` and `position` (an index into `id`) say what is wrong.
int ValidateIdentifier(std::string_view id, const char** message = nullptr,
                       std::size_t* position = nullptr);

// 0 for a valid parameter name (1 to 30 letters, digits and '_', starting with a letter),
// 1 otherwise with `message` and `position` set.
int ValidateName(std::string_view name, const char** message = nullptr,
                 std::size_t* position = nullptr);

}  // namespace gw::diagnostics
