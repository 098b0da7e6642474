// The place and name of a test's diagnostic file.
#include "conntest/diagnostic_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "conntest/connection_test_exchange.h"
#include "platform/platform.h"

namespace gw::conntest {

namespace {

// Room kept after the temp folder for the file name ("cvgh", up to ten digits, ".diag")
// and its terminator, so that a path that fits a path buffer always has a whole name.
constexpr unsigned kDiagNameRoom = 22;

// The wait for the file: pauses between looks, and how many.
constexpr unsigned kWaitPauseMs = 200;
constexpr int kWaitPauses = 50;

bool CopyFolder(const std::string& folder, char* buffer, unsigned size) {
  // The folder, its '/' and the terminator must fit.
  if (folder.size() + 2 > size) return false;
  std::memcpy(buffer, folder.data(), folder.size());
  buffer[folder.size()] = '/';
  buffer[folder.size() + 1] = '\0';
  return true;
}

}  // namespace

int GetTempFolder(char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return 1;
  buffer[0] = '\0';
  for (const std::string& folder : {platform::SystemTempFolder(), platform::FallbackTempFolder()}) {
    if (platform::IsFolder(folder.c_str())) return CopyFolder(folder, buffer, size) ? 0 : 1;
  }
  return 1;
}

bool GetDiagFileName(const ConnectionTest& test, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  const std::uint32_t port = test.GetLocalPort();
  if (test.GetDiagnostic() == 0 || port == 0 || size <= kDiagNameRoom) return false;
  if (GetTempFolder(buffer, size - kDiagNameRoom) != 0) {
    buffer[0] = '\0';
    return false;
  }
  const std::size_t used = std::strlen(buffer);
  std::snprintf(buffer + used, size - used, "cvgh%u.diag", static_cast<unsigned>(port));
  return true;
}

bool DiagFileGrew(ConnectionTest& test, const char* path) {
  // The name is predictable and the folder shared: only a regular file at that very name,
  // opened without blocking, counts. The relay keeps writing meanwhile.
  const std::unique_ptr<platform::File> file =
      platform::OpenRegularFile(path, platform::FileMode::Read);
  if (!file) return false;
  const std::int64_t end = file->Size();
  // A size beyond the 32-bit field still counts as a size; it only stops telling growth.
  const std::int32_t size = end > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(end);
  if (size < 1 || size == test.GetLastSeenSize()) return false;
  test.SetLastSeenSize(size);
  return true;
}

bool WaitForDiagFile(ConnectionTest& test) {
  char path[platform::kPathSize];
  if (!GetDiagFileName(test, path, sizeof path)) return false;
  // A cancelled test stops waiting at the next look.
  for (int pauses = 0; !DiagFileGrew(test, path) && pauses < kWaitPauses && !test.IsCancelled();
       ++pauses) {
    platform::SleepMs(kWaitPauseMs);
  }
  const bool seen = test.GetLastSeenSize() != 0;
  test.SetLastSeenSize(0);
  return seen;
}

bool IsDiagFileBusy(const ConnectionTest& test) {
  char path[platform::kPathSize];
  return !test.GetDiagFileDropped() && GetDiagFileName(test, path, sizeof path) &&
         platform::IsFileBusy(path);
}

bool DeleteDiagFile(ConnectionTest& test) {
  char path[platform::kPathSize];
  if (!GetDiagFileName(test, path, sizeof path)) return false;
  // Whether or not it goes (another user's file in the shared folder stays), nobody waits
  // for it any more.
  test.SetDiagFileDropped();
  return platform::DeleteFileAt(path);
}

}  // namespace gw::conntest
