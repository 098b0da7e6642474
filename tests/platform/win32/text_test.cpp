// The line splitter on Windows: it looks no further than the piece it takes, checked
// against a guard page (VirtualAlloc, PAGE_NOACCESS).
#include "platform/text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

namespace gw::platform {
namespace {

TEST(Win32TextTakeLine, LooksNoFurtherThanThePieceItTakes) {
  // A long line followed by memory that may not be touched: a search for its end beyond
  // the piece faults here.
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  void* mapped = VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(mapped, nullptr);
  char* guard = static_cast<char*>(mapped) + page;
  DWORD before = 0;
  ASSERT_TRUE(VirtualProtect(guard, page, PAGE_NOACCESS, &before));
  constexpr std::size_t kPiece = 99;
  std::memset(guard - kPiece, 'x', kPiece);
  // The text claims to run on through the guarded page.
  std::string_view rest(guard - kPiece, kPiece + page);
  std::string line;
  ASSERT_TRUE(TakeLine(rest, kPiece + 1, line));
  EXPECT_EQ(line, std::string(kPiece, 'x'));
  EXPECT_EQ(rest.data(), guard);
  VirtualFree(mapped, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace gw::platform
