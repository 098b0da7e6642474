// Windows language identifiers to three-letter language codes (ENU, DEU, ...).
#include "shell/language_code.h"

namespace gw::shell {

namespace {

struct PrimaryLanguageCode {
  unsigned primary;
  const char* code;
};

// Primary language numbers to codes; a primary absent here, English among them, ends at the "ENU"
// default.
constexpr PrimaryLanguageCode kCodes[] = {
    {0x05, "CSY"}, {0x06, "DAN"}, {0x07, "DEU"}, {0x0A, "ESP"}, {0x0B, "FIN"},
    {0x0C, "FRA"}, {0x0E, "HUN"}, {0x10, "ITA"}, {0x11, "JPN"}, {0x12, "KOR"},
    {0x13, "NLD"}, {0x14, "NOR"}, {0x15, "PLK"}, {0x19, "RUS"}, {0x1D, "SVE"},
};

}  // namespace

const char* LanguageCodeFromLangId(unsigned short langId) {
  // Low 10 bits primary, high 6 sublanguage: 0x0804 gives primary 0x04 and sublanguage 2, so
  // "CHS"; 0x0404 gives sublanguage 1, so "CHT".
  const unsigned primary = langId & 0x3FF;
  const unsigned sublanguage = langId >> 10;
  if (primary == 0x04) return sublanguage == 2 ? "CHS" : "CHT";
  if (primary == 0x16) return sublanguage == 2 ? "PTG" : "PTB";
  for (const PrimaryLanguageCode& entry : kCodes) {
    if (entry.primary == primary) return entry.code;
  }
  return "ENU";
}

}  // namespace gw::shell
