// Paths: the one size of path buffers, the separators, and the one way to join a folder
// and a name.
#pragma once

#include <string>
#include <string_view>

namespace gw::platform {

// Bytes of a path buffer, its terminating NUL included; a longer path does not fit.
inline constexpr unsigned kPathSize = 260;

// Both separators count, as the design's paths may be written with either.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// `folder`, `separator` and `name`, after one trailing separator of the folder and one
// leading separator of the name are dropped. An empty folder thus gives the separator
// followed by the name.
std::string JoinPath(std::string_view folder, std::string_view name, char separator = '/');

// The folder part of `path` with its trailing '/': everything up to its last '/'; empty
// when the path has none.
std::string FolderOf(std::string_view path);

// The same into `buffer` of `bufferSize` bytes; an absent folder or name counts as empty and
// separator 0 means '/'. 0 when the path and its NUL fit; 1, and the buffer untouched,
// when they do not, because a cut path would name some other file.
int CombinePath(char* buffer, unsigned bufferSize, const char* folder, const char* name,
                char separator);

}  // namespace gw::platform
