// Tests of loading libraries on Windows: a bare name from the system folder, its exports,
// freeing unless kept loaded, and a resource module mapped as data (none of its code
// runs, so it has no exports to call).
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

// On every Windows, in the system folder.
constexpr const char* kSystemLibrary = "kernel32.dll";

TEST(Win32DynamicLibrary, LoadsABareNameFromTheSystemFolderAndFindsExports) {
  auto library = DynamicLibrary::Load(kSystemLibrary);
  ASSERT_NE(library, nullptr);
  auto ticks = reinterpret_cast<ULONGLONG(WINAPI*)()>(library->Symbol("GetTickCount64"));
  ASSERT_NE(ticks, nullptr);
  EXPECT_GT(ticks(), 0u);
  EXPECT_EQ(library->Symbol("NoSuchExportAnywhere"), nullptr);
  EXPECT_EQ(library->Symbol(nullptr), nullptr);
}

int g_freed;

TEST(Win32DynamicLibrary, FreesUnlessKeptLoaded) {
  g_freed = 0;
  SystemCallOverride counting(g_systemCalls.FreeLibrary, [](HMODULE) -> BOOL {
    ++g_freed;
    return TRUE;
  });
  DynamicLibrary::Load(kSystemLibrary).reset();
  EXPECT_EQ(g_freed, 1);
  {
    auto kept = DynamicLibrary::Load(kSystemLibrary);
    ASSERT_NE(kept, nullptr);
    kept->KeepLoaded();
  }
  EXPECT_EQ(g_freed, 1);
}

TEST(Win32DynamicLibrary, LoadsAsksForTheSearchRuleOfTheName) {
  static DWORD flags;
  SystemCallOverride load(g_systemCalls.LoadLibraryExW,
                          [](LPCWSTR, HANDLE, DWORD asked) -> HMODULE {
                            flags = asked;
                            SetLastError(ERROR_MOD_NOT_FOUND);
                            return nullptr;
                          });
  EXPECT_EQ(DynamicLibrary::Load("C:/agent/spindle.dll"), nullptr);
  EXPECT_EQ(flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  EXPECT_EQ(DynamicLibrary::LoadResources("C:/agent/DEUgwrt.dll"), nullptr);
  EXPECT_EQ(flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                                      LOAD_LIBRARY_SEARCH_DEFAULT_DIRS |
                                      LOAD_LIBRARY_AS_DATAFILE));
  EXPECT_EQ(DynamicLibrary::Load("spindle.dll"), nullptr);
  EXPECT_EQ(flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace
}  // namespace gw::platform
