// Writing the relay's files so that a reader polling for them never sees half a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace gw::relay {

// Creates the folder and any missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
// Writes to a temporary name beside the target and renames it into place.
bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode);

}  // namespace gw::relay
