// UTF-8 checks and 16-bit text to UTF-8.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gw::platform {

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

TEST(CopyCutAtCharacter, NeverLeavesHalfACharacter) {
  struct Case {
    const char* text;
    std::size_t size;
    const char* copied;
  };
  // "a\xC3\xA4\xE2\x82\xAC" is a, a two-byte and a three-byte character.
  const Case cases[] = {
      {"a\xC3\xA4\xE2\x82\xAC", 7, "a\xC3\xA4\xE2\x82\xAC"},  // fits with its NUL
      {"a\xC3\xA4\xE2\x82\xAC", 6, "a\xC3\xA4"},              // inside the euro sign
      {"a\xC3\xA4\xE2\x82\xAC", 3, "a"},                       // inside the a-umlaut
      {"a\xC3\xA4\xE2\x82\xAC", 1, ""},                        // room for the NUL only
      {"abc", 3, "ab"},                                        // plain bytes cut anywhere
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(platform::CopyCutAtCharacter(buffer, c.size, c.text), std::strlen(c.copied));
    EXPECT_STREQ(buffer, c.copied) << c.size;
  }
  char untouched = 'x';
  EXPECT_EQ(platform::CopyCutAtCharacter(&untouched, 0, "abc"), 0u);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace

}  // namespace gw::platform
