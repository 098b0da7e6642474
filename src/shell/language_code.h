// Windows language identifiers to the three-letter language codes that name satellite
// resource modules and message catalog languages.
#pragma once

namespace gw::shell {

// The code of the identifier's primary language (low 10 bits), "ENU" for any language
// without one of its own; Chinese and Portuguese also look at the sublanguage (high 6
// bits). Returns a static text.
const char* LanguageCodeFromLangId(unsigned short langId);

}  // namespace gw::shell
