// UTF-8 checks and 16-bit text to UTF-8.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

namespace {

TEST(IsValidUtf8, AcceptsWellFormedSequencesOnly) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xE4", false},              // a Latin-1 byte
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xC3\x28", false},          // no continuation
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsValidUtf8(c.text), c.valid) << c.text;
}

TEST(Utf16ToUtf8, CombinesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(platform::Utf16ToUtf8(u"a\u00E4\u20AC"), "a\xC3\xA4\xE2\x82\xAC");
  EXPECT_EQ(platform::Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  const char16_t lone[] = {0xD800, u'x', 0xDC00, 0};
  EXPECT_EQ(platform::Utf16ToUtf8(lone), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

}  // namespace
