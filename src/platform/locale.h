// The user's language and the runtime locales that numbers and dates are formatted in.
//
// Linux choices: the user's language comes from LC_ALL, LANGUAGE (its first entry),
// LC_MESSAGES, LANG (the first one set wins) and is mapped to a Windows language
// identifier; a locale is switched for the calling thread only (newlocale/uselocale), never for the whole process, so other
// threads keep formatting as before.
#pragma once

#include <cstddef>
#include <string>

namespace gw::platform {

// The Windows language identifier of the user's locale (de_DE 0x0407, pt_BR 0x0416,
// zh_TW 0x0404 ...; a language without its territory takes its main country; C, POSIX
// and unknown languages 0x0409). False, with 0x0409, when none of the variables is set.
bool UserLanguageId(unsigned short& langId);

// Switches the calling thread to the locale of a canonical three-letter code ("enu"
// en_US.UTF-8, "deu" de_DE.UTF-8, "fra" fr_FR.UTF-8 ...) for its lifetime and back
// afterwards. A code without a locale, or a locale that is not installed, leaves
// the thread's current locale in place (Active() is then false). Locales are loaded on
// first use and kept until the process ends.
class ThreadLocale {
 public:
  explicit ThreadLocale(const char* code);
  ~ThreadLocale();
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;
  bool Active() const { return locale_ != nullptr; }

 private:
  void* locale_ = nullptr;    // the locale switched to (locale_t), owned by the cache
  void* previous_ = nullptr;  // the thread's locale before (locale_t)
};

// The numeric conventions of the calling thread's locale; a field the locale leaves
// empty stays empty (the caller chooses its default).
struct NumericConventions {
  std::string decimalPoint;
  std::string thousandsSeparator;
  std::string grouping;  // bytes as in C's lconv::grouping
};
NumericConventions ThreadNumericConventions();

// A calendar time in local time, shown as given: the weekday (0 Sunday) and the day of
// the year (0 for 1 January) come with it, never from normalising the fields, so a time
// that the local clock skips (a daylight-saving gap) is still shown as written.
struct CalendarFields {
  int year, month, day, hour, minute, second, weekday, yearDay;
};
// Formats the time with strftime in the calling thread's locale into `buffer`; the time
// zone that %Z and %z show is the local one at that time (asked once per hour of local
// time and TZ setting, and kept). False when the text is empty or does not fit `size`.
bool FormatCalendarTime(const CalendarFields& time, const char* format, char* buffer,
                        std::size_t size);

}  // namespace gw::platform
