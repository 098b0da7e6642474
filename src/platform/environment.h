// Environment variables and the expansion of %NAME% references.
#pragma once

namespace gw::platform {

// Copies the variable into `buffer` (NUL-terminated). False when unset or when the value
// and its NUL do not fit `size`.
bool GetEnvironmentText(const char* name, char* buffer, unsigned size);

// Sets the variable for this process and the programs it starts; a null `value` removes
// it. False for an empty name or a name holding '='.
bool SetEnvironmentText(const char* name, const char* value);

// Expands %NAME% references of `text` into `buffer` as ExpandEnvironmentStrings does:
// an unknown name stays as written, "%%"-free text is copied. ProgramFiles, when the
// environment has none, is <root>/opt. False when the result with its NUL is longer than
// `size` (then `buffer` holds nothing usable).
bool ExpandEnvironmentText(const char* text, char* buffer, unsigned size);

}  // namespace gw::platform
