// FileFinder: a folder listing sorted oldest first.
#include "gateway/file_finder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/path.h"

namespace gw::gateway {

int FileFinder::FindFirst(const char* folder, const char* pattern, char* path) {
  Close();
  if (path != nullptr) path[0] = '\0';
  if (folder == nullptr || pattern == nullptr || path == nullptr) return 1;
  if (platform::IsSeparator(pattern[0])) ++pattern;
  folder_ = folder;
  // UTF-8 continuation bytes never equal a separator, so the last byte tells.
  if (folder_.empty() || !platform::IsSeparator(folder_.back())) folder_ += '/';

  std::vector<platform::FolderEntry> found;
  if (!platform::ListFolder(folder_.c_str(), pattern, found) || found.empty()) return 1;
  entries_.reserve(found.size());
  for (platform::FolderEntry& entry : found) {
    std::string fullPath = folder_ + entry.name;
    entries_.push_back(Entry{std::move(entry), std::move(fullPath)});
  }
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.data.lastWriteTime < b.data.lastWriteTime;
  });
  return FindNext(path);
}

int FileFinder::FindNext(char* path) {
  if (path == nullptr) return 1;
  path[0] = '\0';
  // An entry whose text does not fit the caller's path buffer is passed over: cut, it would
  // name some other file.
  while (position_ < entries_.size()) {
    const Entry& entry = entries_[position_++];
    const std::string& text = namesOnly_ ? entry.data.name : entry.fullPath;
    if (text.size() < platform::kPathSize) {
      std::memcpy(path, text.c_str(), text.size() + 1);
      return 0;
    }
  }
  return 1;
}

void FileFinder::Close() {
  entries_.clear();
  position_ = 0;
}

void FileFinder::SetNamesOnly(bool namesOnly) { namesOnly_ = namesOnly; }

}  // namespace gw::gateway
