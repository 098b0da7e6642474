// Wildcard patterns: '*', '?', letter case and character sets.
#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace gw::platform {

namespace {

TEST(MatchesWildcard, FollowsItsRules) {
  using platform::WildcardRules;
  const WildcardRules plain{};
  const WildcardRules folded{.ignoreCase = true, .characterSets = true};
  struct Case {
    const char* name;
    const char* pattern;
    WildcardRules rules;
    bool matches;
  };
  const Case cases[] = {
      {"broker.crt", "*.crt", plain, true},
      {"broker.CRT", "*.crt", plain, false},
      {"broker.CRT", "*.crt", folded, true},
      {"", "*", plain, true},
      {"ab", "a?", plain, true},
      {"a", "a?", plain, false},
      {"aXbXc", "a*b*c", plain, true},
      {"[x]", "[x]", plain, true},  // no sets: '[' is a character
      {"x", "[x]", plain, false},
      {"de_AT", "de_[a-c]?", folded, true},
      {"de_DT", "de_[a-c]?", folded, false},
      {"de_dt", "de_[!a-c]T", folded, true},
      {"e", "[^a-d]", folded, true},
      {"]", "[]]", folded, true},    // a ']' first in a set belongs to it
      {"[ab", "[ab", folded, true},  // unclosed: ordinary characters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::MatchesWildcard(c.name, c.pattern, c.rules), c.matches)
        << c.name << " ~ " << c.pattern;
  }
}

}  // namespace

}  // namespace gw::platform
