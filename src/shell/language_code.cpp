#include "shell/language_code.h"

namespace {

struct CodeEntry {
  unsigned short primary;
  const char* code;
};

constexpr CodeEntry kCodes[] = {
    {0x05, "CSY"}, {0x06, "DAN"}, {0x07, "DEU"}, {0x0A, "ESP"}, {0x0B, "FIN"},
    {0x0C, "FRA"}, {0x0E, "HUN"}, {0x10, "ITA"}, {0x11, "JPN"}, {0x12, "KOR"},
    {0x13, "NLD"}, {0x14, "NOR"}, {0x15, "PLK"}, {0x19, "RUS"}, {0x1D, "SVE"},
};

constexpr unsigned short kChinese = 0x04;
constexpr unsigned short kPortuguese = 0x16;
// Simplified Chinese (PRC) and Portugal: sublanguage 2 of their primary languages.
constexpr unsigned short kSecondSublanguage = 2;

}  // namespace

const char* LanguageCodeFromLangId(unsigned short langId) {
  const unsigned short primary = langId & 0x3FF;
  const unsigned short sublanguage = langId >> 10;
  if (primary == kChinese) return sublanguage == kSecondSublanguage ? "CHS" : "CHT";
  if (primary == kPortuguese) return sublanguage == kSecondSublanguage ? "PTG" : "PTB";
  for (const CodeEntry& entry : kCodes) {
    if (entry.primary == primary) return entry.code;
  }
  return "ENU";
}
