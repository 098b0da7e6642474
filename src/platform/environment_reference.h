// What each system's half of the environment functions shares with the common part: the
// value of a %NAME% reference (each system decides), and the one copy into a caller's
// buffer.
#pragma once

#include <string>
#include <string_view>

namespace gw::platform {

// The value of the reference `name`; false for an unknown name, which stays as written.
bool ReferenceValue(const std::string& name, std::string& value);

// Copies `text` and its NUL into `buffer`; false (and an empty buffer) when it does not fit.
bool CopyFitting(std::string_view text, char* buffer, unsigned size);

}  // namespace gw::platform
