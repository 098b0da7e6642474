// Writing the relay's files whole on Windows, through the platform layer: a pending file
// beside the target that takes its place whole at its commit, or not at all.
#include "relay/file_output.h"

#include <memory>

#include "platform/file_replace.h"
#include "platform/files.h"

namespace gw::relay {

bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find_first_of("/\\", 1);;
       slash = path.find_first_of("/\\", slash + 1)) {
    const std::string part = path.substr(0, slash);
    // A drive's root ("C:") is there already and cannot be made.
    const bool drive = part.size() == 2 && part[1] == ':';
    if (!part.empty() && !drive && !platform::CreateFolder(part.c_str())) return false;
    if (slash == std::string::npos) break;
  }
  return platform::IsFolder(path.c_str());
}

// The mode says who may read the file: owner-only (0600) gives the access list of
// Administrators and SYSTEM alone, any other the folder's inherited one.
bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
  std::unique_ptr<platform::PendingFile> file =
      platform::PendingFile::Create(path.c_str(), static_cast<unsigned>(mode));
  return file && file->Write(content) && file->Commit();
}

}  // namespace gw::relay
