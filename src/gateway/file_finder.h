// FileFinder: the entries of a folder that match a pattern, oldest last-write time first,
// handed out one at a time as paths or bare names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"

namespace gw::gateway {

class FileFinder {
 public:
  // 0 and the first path (or name) in `path` (a path buffer), or 1 when nothing matches.
  int FindFirst(const char* folder, const char* pattern, char* path);
  // 0 and the next one, or 1 at the end.
  int FindNext(char* path);
  void Close();
  void SetNamesOnly(bool namesOnly);

 private:
  struct Entry {
    platform::FolderEntry data;
    std::string fullPath;
  };
  std::string folder_;
  std::vector<Entry> entries_;
  std::size_t position_ = 0;
  bool namesOnly_ = false;
};

}  // namespace gw::gateway
