// The text helpers behind header lookup, tag search and field copies: letter case is
// folded for ASCII only, white space is the C locale's, copies are cut, never overrun, and
// a line is split without looking past its piece (a guard page shows it).
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "guarded_page.h"
#include "support/case_name.h"

namespace gw::platform {
namespace {

struct FindCase {
  const char* text;
  const char* needle;
  int position;  // -1: not found
};

class TextFindNoCase : public testing::TestWithParam<FindCase> {};

TEST_P(TextFindNoCase, FindsTheFirstPlace) {
  const FindCase& c = GetParam();
  const std::size_t found = FindNoCase(c.text, c.needle);
  if (c.position < 0) {
    EXPECT_EQ(found, std::string_view::npos);
  } else {
    EXPECT_EQ(found, static_cast<std::size_t>(c.position));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextFindNoCase,
    testing::Values(FindCase{"<a><CVTestResult>x", "<cvtestresult>", 3},
                    FindCase{"<CVTESTRESULT>", "<CVTestResult>", 0},
                    FindCase{"xx</cvTestResult>", "</CVTestResult>", 2},
                    FindCase{"<<CVTest<CVTestResult>", "<CVTestResult>", 8},
                    FindCase{"<CVTestResul", "<CVTestResult>", -1}, FindCase{"realm=", "REALM", 0},
                    FindCase{"abc", "", 0}, FindCase{"", "a", -1}, FindCase{"", "", 0},
                    // Only ASCII letters fold: bytes of other characters match as they are.
                    FindCase{"x\xc3\x84y", "\xc3\xa4", -1}, FindCase{"[{", "{", 1},
                    // False starts before the match, and a match in the last place.
                    FindCase{"aaAb", "AB", 2}, FindCase{"<a<b<C", "<c", 4},
                    FindCase{"<a<b<", "<c", -1}, FindCase{"ab<", "<", 2},
                    // The byte after the first is compared without regard to case too.
                    FindCase{"<x<Ab", "<aB", 2}, FindCase{"xaAB", "Ab", 2}),
    test_support::CaseNameOf<&FindCase::needle>());

struct CompareCase {
  const char* a;
  const char* b;
  bool equal;
  bool aStartsWithB;
};

class TextCompareNoCase : public testing::TestWithParam<CompareCase> {};

TEST_P(TextCompareNoCase, FoldsAsciiLetters) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal);
  EXPECT_EQ(StartsWithNoCase(c.a, c.b), c.aStartsWithB);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextCompareNoCase,
    testing::Values(CompareCase{"Content-Length", "content-length", true, true},
                    CompareCase{"HOST", "Host", true, true},
                    CompareCase{"Hostname", "Host", false, true},
                    CompareCase{"Hos", "Host", false, false}, CompareCase{"", "", true, true},
                    CompareCase{"x", "", false, true},
                    // '@' and '`' sit next to the letters but are not letters.
                    CompareCase{"@", "`", false, false}, CompareCase{"[", "{", false, false}),
    test_support::CaseNameOf<&CompareCase::a>());

struct TrimCase {
  const char* text;
  const char* trimmed;
};

class TextTrim : public testing::TestWithParam<TrimCase> {};

TEST_P(TextTrim, DropsWhiteSpaceAtBothEnds) {
  EXPECT_EQ(TrimmedText(GetParam().text), GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(Table, TextTrim,
                         testing::Values(TrimCase{"  host:80 \t", "host:80"},
                                         TrimCase{"\r\n\v\fa b\r\n", "a b"}, TrimCase{" \t ", ""},
                                         TrimCase{"", ""}, TrimCase{"\xa0x\xa0", "\xa0x\xa0"}),
    test_support::CaseNameOf<&TrimCase::text>());

TEST(TextFindNoCase, StartsAtTheGivenPlace) {
  EXPECT_EQ(FindNoCase("key=1\nKEY=2", "key", 1), 6u);
  EXPECT_EQ(FindNoCase("key", "key", 1), std::string_view::npos);
  EXPECT_EQ(FindNoCase("key", "", 3), 3u);
  EXPECT_EQ(FindNoCase("key", "", 4), std::string_view::npos);
}

TEST(TextCopyBounded, CutsAtTheBufferAndTerminates) {
  char out[6];
  std::memset(out, '#', sizeof out);
  EXPECT_FALSE(CopyBounded(out, "HTTP/1.1 and more"));
  EXPECT_EQ(std::string(out, sizeof out), std::string("HTTP/\0", 6));
  EXPECT_TRUE(CopyBounded(out, "ab"));
  EXPECT_STREQ(out, "ab");
  EXPECT_TRUE(CopyBounded(out, "12345"));
  EXPECT_STREQ(out, "12345");
  EXPECT_TRUE(CopyBounded(out, static_cast<const char*>(nullptr)));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(CopyBounded(out, 0, "x"));
  EXPECT_FALSE(CopyBounded(nullptr, 4, "x"));
}

TEST(TextTakeLine, TakesLinesAndPiecesAsFgetsWould) {
  std::string_view rest("ab\ncdefg\n\nh");
  std::string line;
  std::vector<std::string> taken;
  while (TakeLine(rest, 4, line)) taken.push_back(line);
  EXPECT_EQ(taken, (std::vector<std::string>{"ab\n", "cde", "fg\n", "\n", "h"}));
  EXPECT_FALSE(TakeLine(rest, 4, line));
}
TEST(TextTakeLine, LooksNoFurtherThanThePieceItTakes) {
  // A long line followed by memory that may not be touched: a search for its end beyond
  // the piece (which made splitting one long line quadratic) faults here.
  const GuardedPage pages;
  char* guard = pages.Guard();
  ASSERT_NE(guard, nullptr);
  constexpr std::size_t kPiece = 99;
  std::memset(guard - kPiece, 'x', kPiece);
  // The text claims to run on through the guarded page.
  std::string_view rest(guard - kPiece, kPiece + pages.PageSize());
  std::string line;
  ASSERT_TRUE(TakeLine(rest, kPiece + 1, line));
  EXPECT_EQ(line, std::string(kPiece, 'x'));
  EXPECT_EQ(rest.data(), guard);
}

}  // namespace
}  // namespace gw::platform
