// Windows language identifiers to the three-letter language codes that name resource
// modules and message catalogs (DEU, ENU ...).
#pragma once

// The code for the identifier's primary language (low 10 bits) and, for Chinese and
// Portuguese, its sublanguage (high 6 bits); "ENU" for every language not in the table.
const char* LanguageCodeFromLangId(unsigned short langId);
