// Wildcard matching of file names ("*" and "?"), as folder listings and catalogs use it.
#include "platform/wildcard.h"

namespace gw::platform {
namespace {

char Fold(char c, bool ignoreCase) {
  return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Matches one character against the set whose '[' is at `open`. False when the set has
// no closing ']' (then it is no set); otherwise `end` is the index of that ']'.
bool MatchSet(std::string_view pattern, std::size_t open, char c, bool ignoreCase, std::size_t& end,
              bool& inSet) {
  std::size_t i = open + 1;
  const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negate) ++i;
  const char folded = Fold(c, ignoreCase);
  bool found = false;
  for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    const char from = Fold(pattern[i], ignoreCase);
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      found = found || (folded >= from && folded <= Fold(pattern[i + 2], ignoreCase));
      i += 3;
    } else {
      found = found || folded == from;
      ++i;
    }
  }
  if (i >= pattern.size()) return false;
  end = i;
  inSet = found != negate;
  return true;
}

}  // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern, WildcardRules rules) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    bool step = false;
    std::size_t next = p + 1;
    if (p < pattern.size()) {
      std::size_t end = 0;
      bool inSet = false;
      if (pattern[p] == '?') {
        step = true;
      } else if (rules.characterSets && pattern[p] == '[' &&
                 MatchSet(pattern, p, name[n], rules.ignoreCase, end, inSet)) {
        step = inSet;
        next = end + 1;
      } else if (pattern[p] != '*') {
        step = Fold(pattern[p], rules.ignoreCase) == Fold(name[n], rules.ignoreCase);
      }
    }
    if (step) {
      ++n;
      p = next;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace gw::platform
