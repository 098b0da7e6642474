// Replacing a file's contents on Windows: an existing file is replaced by the system
// (ReplaceFileW, which keeps the replaced file's access list) from the temporary beside
// it; a failed write or a refused replacement leaves the old file whole and no temporary.
// The calls are recorded or refused through the Win32 call table.
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;

// The replacements asked of the system, as (replaced, replacement).
std::vector<std::pair<std::string, std::string>> g_replacements;

BOOL WINAPI RecordReplacement(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                              LPVOID exclude, LPVOID reserved) {
  g_replacements.emplace_back(Narrow(replaced), Narrow(replacement));
  return ::ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

TEST(Win32ReplaceFileContents, AnExistingFileIsReplacedByTheSystemFromTheTemporary) {
  FakeMachine machine;
  machine.WriteFile("settings.xml", "old and longer contents");
  const std::string path = machine.Path("settings.xml");
  g_replacements.clear();
  {
    SystemCallOverride replace(g_systemCalls.ReplaceFileW, &RecordReplacement);
    ASSERT_TRUE(ReplaceFileContents(path.c_str(), "new"));
    ASSERT_TRUE(ReplaceFileContents(machine.Path("fresh.xml").c_str(), "made"));
  }
  // Only the existing file is replaced; the new one is moved into place.
  EXPECT_EQ(g_replacements,
            (std::vector<std::pair<std::string, std::string>>{{path, path + ".new"}}));
  EXPECT_EQ(machine.ReadFile("settings.xml"), "new");
  EXPECT_EQ(machine.ReadFile("fresh.xml"), "made");
  EXPECT_FALSE(machine.Exists("settings.xml.new"));
}

TEST(Win32ReplaceFileContents, AFailedWriteOrReplacementLeavesTheOldFileWhole) {
  FakeMachine machine;
  machine.WriteFile("settings.xml", "old");
  const std::string path = machine.Path("settings.xml");
  {
    SystemCallOverride full(g_systemCalls.WriteFile,
                            [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
                              SetLastError(ERROR_DISK_FULL);
                              return FALSE;
                            });
    EXPECT_FALSE(ReplaceFileContents(path.c_str(), "new"));
    EXPECT_EQ(LastFileError(), ENOSPC);
  }
  EXPECT_EQ(machine.ReadFile("settings.xml"), "old");
  EXPECT_FALSE(machine.Exists("settings.xml.new"));
  {
    SystemCallOverride refused(
        g_systemCalls.ReplaceFileW,
        [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) -> BOOL {
          SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
          return FALSE;
        });
    EXPECT_FALSE(ReplaceFileContents(path.c_str(), "new"));
  }
  EXPECT_EQ(machine.ReadFile("settings.xml"), "old");
  EXPECT_FALSE(machine.Exists("settings.xml.new"));
}

}  // namespace
}  // namespace gw::platform
