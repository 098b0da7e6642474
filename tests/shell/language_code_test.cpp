// Windows language identifiers to three-letter codes, sublanguages where they matter.
#include "shell/language_code.h"

#include <gtest/gtest.h>

namespace gw::shell {

namespace {

// Ids with a sublanguage other than the one in the table, such as 0x0C07 and 0x0C0A, still map by
// their primary language. Chinese and Portuguese are the two places where the sublanguage decides:
// 0x0804 gives CHS but 0x0C04 gives CHT, and 0x0816 gives PTG but 0x0416 gives PTB. Ids the
// mapping does not know, such as 0x0418, 0 and 0xFFFF, all give ENU.
TEST(LanguageCodeFromLangId, MapsThePrimaryLanguageAndTheTwoSublanguageCases) {
  struct Case {
    unsigned short langId;
    const char* code;
  };
  const Case cases[] = {
      {0x0804, "CHS"}, {0x0404, "CHT"}, {0x0C04, "CHT"}, {0x0405, "CSY"}, {0x0406, "DAN"},
      {0x0407, "DEU"}, {0x0C07, "DEU"}, {0x0C0A, "ESP"}, {0x040B, "FIN"}, {0x040C, "FRA"},
      {0x040E, "HUN"}, {0x0410, "ITA"}, {0x0411, "JPN"}, {0x0412, "KOR"}, {0x0413, "NLD"},
      {0x0414, "NOR"}, {0x0415, "PLK"}, {0x0816, "PTG"}, {0x0416, "PTB"}, {0x0419, "RUS"},
      {0x041D, "SVE"}, {0x0409, "ENU"}, {0x0809, "ENU"}, {0x0418, "ENU"}, {0x0000, "ENU"},
      {0xFFFF, "ENU"},
  };
  for (const Case& c : cases) {
    // The id is streamed in hex, so a failing row can be matched to the table as written.
    EXPECT_STREQ(LanguageCodeFromLangId(c.langId), c.code) << std::hex << c.langId;
  }
}

}  // namespace

}  // namespace gw::shell
