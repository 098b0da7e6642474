// Owner-only files on Linux: mode 0600.
#include "support/file_access.h"

#include <filesystem>

namespace test_support {

bool IsOwnerOnly(const std::string& path) {
  using std::filesystem::perms;
  return (std::filesystem::status(path).permissions() & perms::all) ==
         (perms::owner_read | perms::owner_write);
}

}  // namespace test_support
