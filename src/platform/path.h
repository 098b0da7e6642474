// Paths: the one path size of fixed buffers, the separators, and joining a folder and a
// name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Bytes of a path buffer, its terminating NUL included; a longer path does not fit.
inline constexpr unsigned kPathSize = 260;

// Both separators count, as the design's paths may be written with either.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// `folder` and `name` with exactly one '/' between them (a separator that either already
// brings is used once; an empty folder gives `name` alone).
std::string JoinPath(std::string_view folder, std::string_view name);

// The same into `out` of `size` bytes; false and an empty `out` when it does not fit,
// because a cut path would name some other file.
bool JoinPath(char* out, std::size_t size, std::string_view folder, std::string_view name);

}  // namespace platform
