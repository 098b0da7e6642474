// The shared HTTP exchange: the two length rules and the result cut between tags. The
// exchanges themselves are checked byte for byte by the tests of their three services.
#include "http/http_exchange.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr long kMaxLength = 64L * 1024 * 1024;

struct LengthCase {
  const char* text;
  bool taken;
  long value;
};

TEST(ParseContentLengthTest, LeadingDecimalNumberUpTo64MiB) {
  const LengthCase cases[] = {{"0", true, 0},
                              {"1234", true, 1234},
                              {" \t42", true, 42},
                              {"+1", true, 1},
                              {"12abc", true, 12},
                              {"1 2", true, 1},
                              {"", true, 0},
                              {"abc", true, 0},
                              {"-1", true, 0},
                              {"-99999999999999999999", true, 0},
                              {nullptr, true, 0},
                              {"67108864", true, 67108864},
                              {"67108865", false, 0},
                              {"99999999999999999999", false, 0}};
  for (const LengthCase& c : cases) {
    const char* shown = c.text != nullptr ? c.text : "(null)";
    long value = -7;
    EXPECT_EQ(ParseContentLength(c.text, LengthRule::LeadingNumber, kMaxLength, value), c.taken)
        << shown;
    EXPECT_EQ(value, c.taken ? c.value : -7) << shown;
  }
}

TEST(ParseContentLengthTest, DigitsOnlyUpTo64MiB) {
  const LengthCase cases[] = {{"0", true, 0},
                              {"1234", true, 1234},
                              {" 42", false, 0},
                              {"+1", false, 0},
                              {"12abc", false, 0},
                              {"", false, 0},
                              {"-1", false, 0},
                              {nullptr, false, 0},
                              {"67108864", true, 67108864},
                              {"67108865", false, 0},
                              {"99999999999999999999", false, 0}};
  for (const LengthCase& c : cases) {
    const char* shown = c.text != nullptr ? c.text : "(null)";
    long value = -7;
    EXPECT_EQ(ParseContentLength(c.text, LengthRule::DigitsOnly, kMaxLength, value), c.taken)
        << shown;
    EXPECT_EQ(value, c.taken ? c.value : -7) << shown;
  }
}

TEST(CutBetweenTagsTest, Table) {
  struct CutCase {
    const char* text;
    bool openFound;
    bool closeFound;
    const char* between;
  };
  const CutCase cases[] = {
      {"<a><R>text</R></a>", true, true, "text"},
      {"<r>TEXT</R>", true, true, "TEXT"},
      {"<R></R>", true, true, ""},
      // A close tag in front of the open one does not end the result.
      {"</R><R>text</R>", true, true, "text"},
      {"<R>text", true, false, ""},
      {"text</R>", false, false, ""},
  };
  for (const CutCase& c : cases) {
    const std::string_view text(c.text);
    const TaggedText cut = CutBetweenTags(text, "<R>", "</R>");
    EXPECT_EQ(cut.openFound, c.openFound) << c.text;
    EXPECT_EQ(cut.closeFound, c.closeFound) << c.text;
    if (cut.closeFound) {
      EXPECT_EQ(text.substr(cut.start, cut.end - cut.start), c.between) << c.text;
    }
  }
}

}  // namespace
