// Joining a folder and a name into one path.
#include "platform/path.h"

#include "platform/text.h"

namespace platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  if (IsSeparator(folder.back())) folder.remove_suffix(1);
  std::string path(folder);
  path += '/';
  path += name;
  return path;
}

bool JoinPath(char* out, std::size_t size, std::string_view folder, std::string_view name) {
  if (out == nullptr || size == 0) return false;
  const std::string path = JoinPath(folder, name);
  if (path.size() >= size) {
    out[0] = '\0';
    return false;
  }
  return CopyBounded(out, size, std::string_view(path));
}

}  // namespace platform
