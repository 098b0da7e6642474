#include "diagnostics/catalog_language.h"

#include "platform/locale.h"
#include "xml/ascii.h"
#include "shell/language_code.h"
#include "shell/trace_log.h"

namespace {

struct LanguageGroup {
  const char* code;  // also the group's first pattern
  const char* aliases[7];
};

// "fran\xE7ais" is the native name written in the system's 8-bit character set, with the
// single byte E7 for the c with cedilla.
constexpr LanguageGroup kGroups[] = {
    {"enu", {"en", "en?", "en_*", "english"}},
    {"deu", {"de", "de?", "de_*", "german", "deutsch"}},
    {"fra", {"fr", "fr?", "fr_*", "french", "fran\xE7" "ais", "fran?ais"}},
    {"jpn", {"ja", "jp", "ja_*", "jp_*", "japanese"}},
    {"cht", {"zh_tw", "zh_mo", "zh_hk", "zhh", "zhm"}},
    {"chs", {"zh_cn", "zh_sg", "zh*", "chinese"}},
    {"ptb", {"pt", "pt?", "pt_*", "portuguese"}},
    {"esp", {"es", "es?", "es_*", "spanish"}},
    {"rus", {"ru", "ru_*", "russian"}},
    {"ita", {"it", "it?", "it_*", "italian"}},
    {"kor", {"ko", "ko_*", "korean"}},
    {"nil", {}},
};



// Matches one character against the set that starts after '['; `end` gets the index of
// the closing ']'. A '[' without its ']' is no set (false, end untouched).
bool MatchSet(std::string_view pattern, std::size_t open, char c, std::size_t& end, bool& inSet) {
  std::size_t i = open + 1;
  bool negate = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negate = true;
    ++i;
  }
  bool found = false;
  for (bool first = true; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    const char from = FoldAscii(pattern[i]);
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      const char to = FoldAscii(pattern[i + 2]);
      found = found || (FoldAscii(c) >= from && FoldAscii(c) <= to);
      i += 3;
    } else {
      found = found || FoldAscii(c) == from;
      ++i;
    }
  }
  if (i >= pattern.size()) return false;
  end = i;
  inSet = found != negate;
  return true;
}

// Letter case ignored; backtracks only to the last '*', so the work stays bounded by the
// product of the two lengths.
bool Matches(std::string_view name, std::string_view pattern) {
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
      } else if (pattern[p] == '[' && MatchSet(pattern, p, name[n], end, inSet)) {
        step = inSet;
        next = end + 1;
      } else if (pattern[p] != '*') {
        step = FoldAscii(pattern[p]) == FoldAscii(name[n]);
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

const char* FindInstallLanguage() {
  unsigned short langId = 0;
  if (!platform::UserLanguageId(langId)) {
    if (g_traceEnabled) {
      TraceLog::Printf(3, "Unable to get file version info for %s.  Assuming english.",
                       "the environment (LC_ALL, LC_MESSAGES, LANG)");
    }
    return "ENU";
  }
  if (g_traceEnabled) {
    TraceLog::Printf(3, "Install language lcid: 0x%x, primary id: %d, sub id: %d", langId,
                     langId & 0x3FF, langId >> 10);
  }
  return LanguageCodeFromLangId(langId);
}

}  // namespace

const char* CanonicalLanguage(std::string_view name) {
  for (const LanguageGroup& group : kGroups) {
    if (Matches(name, group.code)) return group.code;
    for (const char* alias : group.aliases) {
      if (alias != nullptr && Matches(name, alias)) return group.code;
    }
  }
  return "enu";
}

const char* GetInstallLanguage() {
  static const char* const language = FindInstallLanguage();
  return language;
}
