// Catalog language names to canonical codes, and the install language.
#include "diagnostics/catalog_language.h"

#include "platform/locale.h"
#include "platform/wildcard.h"
#include "shell/language_code.h"
#include "shell/trace_log.h"

namespace gw::diagnostics {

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
    {"fra",
     {"fr", "fr?", "fr_*", "french",
      "fran\xE7"
      "ais",
      "fran?ais"}},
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

// Patterns match without regard to letter case and may hold character sets.
bool Matches(std::string_view name, std::string_view pattern) {
  return platform::MatchesWildcard(name, pattern, {.ignoreCase = true, .characterSets = true});
}

const char* FindInstallLanguage() {
  unsigned short langId = 0;
  if (!platform::UserLanguageId(langId)) {
    shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                            "Unable to get file version info for %s.  Assuming english.",
                            "the environment (LC_ALL, LANGUAGE, LC_MESSAGES, LANG)");
    return "ENU";
  }
  shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                          "Install language lcid: 0x%x, primary id: %d, sub id: %d", langId,
                          langId & 0x3FF, langId >> 10);
  return shell::LanguageCodeFromLangId(langId);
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

}  // namespace gw::diagnostics
