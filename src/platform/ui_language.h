// The language of the user interface and the system's default locale, as Windows
// language and locale identifiers, taken from the POSIX locale environment.
#pragma once

#include <cstdint>

namespace platform {

// Linux choices: the first of LC_ALL, LC_MESSAGES, LANG that is set and not empty names
// the locale ("de_DE.UTF-8", "pt_BR", "de"); the language and, where Windows tells its
// countries apart, the territory give the identifier: de_DE 0x0407, fr_FR 0x040C,
// ja_JP 0x0411, zh_CN 0x0804, zh_TW 0x0404, pt_BR 0x0416, pt_PT 0x0816. A language
// without territory takes its main country's identifier. No variable set, "C" and
// "POSIX" are 0x0409 (US English).
// The user interface language is 0 for a language this table does not know (the caller
// then asks for the default locale). The system default locale always has one: an
// unknown language is US English there, as a system always has some locale.
std::uint16_t UserInterfaceLanguageId();
std::uint32_t SystemDefaultLocaleId();

// The identifier for one locale name as described above; 0 when the language is unknown.
std::uint16_t LanguageIdFromLocaleName(const char* localeName);

}  // namespace platform
