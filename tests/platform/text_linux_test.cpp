// The line splitter on Linux: it looks no further than the piece it takes, checked against
// a guard page (mmap).
#include "platform/text.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

namespace gw::platform {
namespace {

TEST(TextTakeLine, LooksNoFurtherThanThePieceItTakes) {
  // A long line followed by memory that may not be touched: a search for its end beyond
  // the piece (which made splitting one long line quadratic) faults here.
  const long page = ::sysconf(_SC_PAGESIZE);
  void* mapped = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* guard = static_cast<char*>(mapped) + page;
  ASSERT_EQ(::mprotect(guard, page, PROT_NONE), 0);
  constexpr std::size_t kPiece = 99;
  std::memset(guard - kPiece, 'x', kPiece);
  // The text claims to run on through the guarded page.
  std::string_view rest(guard - kPiece, kPiece + page);
  std::string line;
  ASSERT_TRUE(TakeLine(rest, kPiece + 1, line));
  EXPECT_EQ(line, std::string(kPiece, 'x'));
  EXPECT_EQ(rest.data(), guard);
  ::munmap(mapped, 2 * page);
}

}  // namespace
}  // namespace gw::platform
