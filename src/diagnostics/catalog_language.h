// The language of the message catalog: canonical language codes from the names and
// patterns people and systems use for them, and the language the system was installed in.
#pragma once

#include <string_view>

namespace gw::diagnostics {

// The canonical lower-case code ("enu", "deu", "ptb" ...) of the first group of the alias
// table with a pattern that matches `name` (letter case ignored; '?' one character, '*'
// any run, "[...]" a character set), "enu" when none does. A static text.
const char* CanonicalLanguage(std::string_view name);

// The upper-case code of the system's language (LanguageCodeFromLangId of the user's
// locale: LC_ALL, LANGUAGE, LC_MESSAGES, LANG). Found once per process and traced; without any of
// those variables it is "ENU". A static text.
const char* GetInstallLanguage();

}  // namespace gw::diagnostics
