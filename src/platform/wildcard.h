// Matching names against patterns with '*' (any run of characters, none included) and
// '?' (exactly one), optionally ignoring ASCII letter case and with "[...]" character
// sets ("[a-z]", "[!0-9]"; a '[' without its ']' is an ordinary character).
#pragma once

#include <string_view>

namespace gw::platform {

struct WildcardRules {
  bool ignoreCase = false;
  bool characterSets = false;
};

// Backtracks only to the last '*', so the work stays within the product of the lengths.
bool MatchesWildcard(std::string_view name, std::string_view pattern, WildcardRules rules);

}  // namespace gw::platform
