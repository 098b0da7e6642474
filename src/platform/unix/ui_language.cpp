/*
 * Turns the POSIX locale that governs messages into a 16-bit Windows-style language id.
 * MessagesLocale picks the locale text. LanguageIdFromLocaleName splits off the language and
 * territory, then scans kLanguages and returns the first entry whose language matches and whose
 * territory matches or is left open. An unknown language gives 0, which UserInterfaceLanguageId
 * passes on and SystemDefaultLocaleId replaces with kUsEnglish.
 */
#include "platform/ui_language.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

// A null territory matches any territory, including none, so within one language such entries must
// follow the territory-specific ones.
struct LanguageEntry {
  const char* language;   // ISO 639-1
  const char* territory;  // null: the language's main country
  std::uint16_t langId;
};

// Languages first by their own country, then the territories Windows tells apart.
constexpr LanguageEntry kLanguages[] = {
    {"ar", nullptr, 0x0401}, {"bg", nullptr, 0x0402}, {"ca", nullptr, 0x0403},
    {"zh", "TW", 0x0404},    {"zh", "CN", 0x0804},    {"zh", "HK", 0x0C04},
    {"zh", "SG", 0x1004},    {"zh", "MO", 0x1404},    {"zh", nullptr, 0x0804},
    {"cs", nullptr, 0x0405}, {"da", nullptr, 0x0406}, {"de", "AT", 0x0C07},
    {"de", "CH", 0x0807},    {"de", "LU", 0x1007},    {"de", "LI", 0x1407},
    {"de", nullptr, 0x0407}, {"el", nullptr, 0x0408}, {"en", "GB", 0x0809},
    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},    {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809},    {"en", nullptr, 0x0409}, {"es", "MX", 0x080A},
    {"es", nullptr, 0x0C0A}, {"fi", nullptr, 0x040B}, {"fr", "BE", 0x080C},
    {"fr", "CA", 0x0C0C},    {"fr", "CH", 0x100C},    {"fr", "LU", 0x140C},
    {"fr", nullptr, 0x040C}, {"he", nullptr, 0x040D}, {"hu", nullptr, 0x040E},
    {"is", nullptr, 0x040F}, {"it", "CH", 0x0810},    {"it", nullptr, 0x0410},
    {"ja", nullptr, 0x0411}, {"ko", nullptr, 0x0412}, {"nl", "BE", 0x0813},
    {"nl", nullptr, 0x0413}, {"nb", nullptr, 0x0414}, {"no", nullptr, 0x0414},
    {"nn", nullptr, 0x0814}, {"pl", nullptr, 0x0415}, {"pt", "BR", 0x0416},
    {"pt", nullptr, 0x0816}, {"ro", nullptr, 0x0418}, {"ru", nullptr, 0x0419},
    {"hr", nullptr, 0x041A}, {"sk", nullptr, 0x041B}, {"sq", nullptr, 0x041C},
    {"sv", "FI", 0x081D},    {"sv", nullptr, 0x041D}, {"th", nullptr, 0x041E},
    {"tr", nullptr, 0x041F}, {"uk", nullptr, 0x0422}, {"sl", nullptr, 0x0424},
    {"et", nullptr, 0x0425}, {"lv", nullptr, 0x0426}, {"lt", nullptr, 0x0427},
    {"vi", nullptr, 0x042A}, {"hi", nullptr, 0x0439},
};

// The same id as the table's "en" entry without a territory; it is returned for empty, C and POSIX
// locales.
constexpr std::uint16_t kUsEnglish = 0x0409;

// The locale the program's messages follow: the first variable set and not empty.
const char* MessagesLocale() {
  // With LC_ALL set but empty, LC_MESSAGES unset and LANG=fr_CA.UTF-8, the answer is
  // "fr_CA.UTF-8".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

}  // namespace

std::uint16_t LanguageIdFromLocaleName(const char* localeName) {
  if (localeName == nullptr || *localeName == '\0') return kUsEnglish;
  const std::string_view name(localeName);
  // "C.UTF-8" also counts as the plain C locale.
  if (name == "C" || name == "POSIX" || name.starts_with("C.")) return kUsEnglish;
  // language[_territory][.codeset][@modifier]
  const std::size_t languageEnd = name.find_first_of("_.@");
  const std::string_view language = name.substr(0, languageEnd);
  std::string_view territory;
  // A territory exists only when '_' comes first, so "en@quot" leaves it empty and matches the
  // plain "en" entry.
  if (languageEnd != std::string_view::npos && name[languageEnd] == '_') {
    const std::string_view rest = name.substr(languageEnd + 1);
    territory = rest.substr(0, rest.find_first_of(".@"));
  }
  for (const LanguageEntry& entry : kLanguages) {
    if (language != entry.language) continue;
    // "de_AT.UTF-8" gives language "de" and territory "AT", and the scan stops at the de/AT entry.
    // "de_DE" passes the AT, CH, LU and LI entries and stops at the de entry with no territory.
    // Comparisons are case-sensitive.
    if (entry.territory == nullptr || territory == entry.territory) return entry.langId;
  }
  return 0;
}

std::uint16_t UserInterfaceLanguageId() { return LanguageIdFromLocaleName(MessagesLocale()); }

std::uint32_t SystemDefaultLocaleId() {
  const std::uint16_t langId = LanguageIdFromLocaleName(MessagesLocale());
  return langId != 0 ? langId : kUsEnglish;
}

}  // namespace platform
