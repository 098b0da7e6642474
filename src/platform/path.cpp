// Joining a folder and a name into one path.
#include "platform/path.h"

namespace gw::platform {

std::string JoinPath(std::string_view folder, std::string_view name, char separator) {
  // Only one separator is dropped on each side: JoinPath("a//", "b") gives "a/" + "/" + "b", that
  // is "a//b"; JoinPath("a/", "/b") gives "a/b".
  if (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
  if (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  std::string path(folder);
  path += separator;
  path += name;
  return path;
}

int CombinePath(char* buffer, unsigned bufferSize, const char* folder, const char* name,
                char separator) {
  if (buffer == nullptr) return 1;
  const std::string path = JoinPath(folder != nullptr ? folder : "", name != nullptr ? name : "",
                                    separator != 0 ? separator : '/');
  // ">=" leaves room for the NUL: with bufferSize 4, "a/b" (3 bytes) fits and "a/bc" does not;
  // bufferSize 0 always gives 1.
  if (path.size() >= bufferSize) return 1;
  path.copy(buffer, path.size());
  buffer[path.size()] = '\0';
  return 0;
}

std::string FolderOf(std::string_view path) {
  // Only '/' counts here, unlike IsSeparator: "a\b" gives an empty folder.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace gw::platform
