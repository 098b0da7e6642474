// The file operations that both systems' halves share, built on the rest of files.h.
#include "platform/files.h"

namespace gw::platform {

bool ReadWholeFile(const char* path, std::size_t maxBytes, std::string& content) {
  content.clear();
  const std::unique_ptr<File> file = File::Open(path, FileMode::Read);
  return file && file->ReadAll(maxBytes, content);
}

std::string BackUpExistingFile(const char* path) {
  if (path == nullptr || *path == 0 || !PathExists(path)) return {};
  for (unsigned number = 1;; ++number) {
    std::string backup = std::string(path) + "." + std::to_string(number);
    if (!PathExists(backup.c_str())) {
      return MoveFileReplacing(path, backup.c_str()) ? backup : std::string();
    }
  }
}

}  // namespace gw::platform
