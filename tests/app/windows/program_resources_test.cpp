// Tests of the Windows program's own resources: the version Explorer and the installer show,
// and the manifest the loader reads (current common controls, no request to be raised).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace gw::app {
namespace {

const wchar_t kProgram[] = L"" GATEWRIGHT_PROGRAM_W;

std::wstring VersionText(const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(kProgram, &ignored);
  if (size == 0) return L"(no version resource)";
  std::wstring block(size / sizeof(wchar_t) + 1, L'\0');
  if (!GetFileVersionInfoW(kProgram, 0, size, block.data())) return L"(unreadable)";
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) {
    return L"(missing)";
  }
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(ProgramResourcesTest, VersionIsTheProjectsOwn) {
  EXPECT_EQ(VersionText(L"ProductVersion"), L"" GATEWRIGHT_VERSION_W);
  EXPECT_EQ(VersionText(L"FileVersion"), L"" GATEWRIGHT_VERSION_W);
  EXPECT_EQ(VersionText(L"OriginalFilename"), L"gatewright.exe");
}

TEST(ProgramResourcesTest, ManifestAsksForCurrentControlsAndNoRaisedRights) {
  const HMODULE program = LoadLibraryExW(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const HGLOBAL loaded = LoadResource(program, found);
  const std::string_view manifest(static_cast<const char*>(LockResource(loaded)),
                                  SizeofResource(program, found));
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string_view::npos);
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string_view::npos);
  FreeLibrary(program);
}

}  // namespace
}  // namespace gw::app
