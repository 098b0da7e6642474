// What the two systems' locale functions share: the Windows language identifier that the
// locale environment variables name, and a calendar time as the C library's fields.
#pragma once

#include <ctime>

#include "platform/locale.h"

namespace gw::platform {

// From LC_ALL, LANGUAGE (its first entry), LC_MESSAGES, LANG (the first one set wins):
// de_DE 0x0407, pt_BR 0x0416, zh_TW 0x0404 ...; a language without its territory takes
// its main country; C, POSIX and unknown languages 0x0409. False, with 0x0409, when none
// of the variables is set.
bool LanguageIdFromEnvironment(unsigned short& langId);

// The fields of `time` as strftime takes them (tm_isdst unknown, -1).
struct tm CalendarTm(const CalendarFields& time);

}  // namespace gw::platform
