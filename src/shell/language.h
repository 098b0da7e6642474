// The display language of this process: the agent's language setting, else the system's.
// Decided on first use and kept for the process.
#pragma once

namespace gw::shell {

// Three letters and a NUL: the agent's "CurrentLanguage", else its "DefaultLanguages"
// (each only when it fits four bytes), else GetSystemLanguageCode(). A value that
// could not be read is looked for again on the next call; one that was read is kept.
const char* GetLanguageCode();

// The code of the user interface language, else of the system's default locale (with a
// trace line saying which locale it was); computed once.
const char* GetSystemLanguageCode();

// The uncached steps behind them.
// The agent's language setting into `code`; false when neither value fits four bytes
// or the one read is empty.
bool ReadLanguageSetting(char (&code)[4]);
// The system's code as GetSystemLanguageCode finds it, with its trace line.
const char* FindSystemLanguageCode();

}  // namespace gw::shell
