// Linux: the user's language from the locale environment, and per-thread runtime locales.
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string_view>

#include "platform/environment.h"
#include "platform/locale_common.h"

namespace gw::platform {
namespace {

struct LocaleOfCode {
  const char* code;
  const char* locale;
};

constexpr LocaleOfCode kLocales[] = {
    {"enu", "en_US.UTF-8"}, {"deu", "de_DE.UTF-8"}, {"fra", "fr_FR.UTF-8"}, {"jpn", "ja_JP.UTF-8"},
    {"cht", "zh_TW.UTF-8"}, {"chs", "zh_CN.UTF-8"}, {"ptb", "pt_BR.UTF-8"}, {"esp", "es_ES.UTF-8"},
    {"rus", "ru_RU.UTF-8"}, {"ita", "it_IT.UTF-8"}, {"kor", "ko_KR.UTF-8"},
};

// The time zone in force at one hour of local time.
struct LocalZone {
  char setting[256];  // TZ as it was when asked ("" unset)
  int year = -1, month = -1, day = -1, hour = -1;
  int isDst = -1;
  long offset = 0;
  const char* name = "";
};

// The zone at the hour of `fields`, through mktime on a copy (which normalises the copy,
// never the fields shown). mktime looks at the time-zone setting each time, which costs
// more than all the rest of a date's formatting, and a diagnostic file's dates lie within
// a few hours: the answer is kept per thread until the hour or TZ changes.
const LocalZone& LocalZoneAt(const struct tm& fields) {
  thread_local LocalZone zone;
  char setting[sizeof zone.setting];
  if (!GetEnvironmentText("TZ", setting, sizeof setting)) setting[0] = '\0';
  if (zone.year == fields.tm_year && zone.month == fields.tm_mon && zone.day == fields.tm_mday &&
      zone.hour == fields.tm_hour && std::strcmp(zone.setting, setting) == 0) {
    return zone;
  }
  struct tm copy = fields;
  copy.tm_isdst = -1;
  ::mktime(&copy);
  std::memcpy(zone.setting, setting, sizeof setting);
  zone.year = fields.tm_year;
  zone.month = fields.tm_mon;
  zone.day = fields.tm_mday;
  zone.hour = fields.tm_hour;
  zone.isDst = copy.tm_isdst;
  zone.offset = copy.tm_gmtoff;
  zone.name = copy.tm_zone != nullptr ? copy.tm_zone : "";
  return zone;
}

}  // namespace

bool UserLanguageId(unsigned short& langId) { return LanguageIdFromEnvironment(langId); }

ThreadLocale::ThreadLocale(const char* code) {
  // Each locale is loaded once and kept for the process: rendering formats thousands of
  // values, and loading a locale costs far more than using it.
  static std::mutex mutex;
  static locale_t loaded[std::size(kLocales)];
  static bool tried[std::size(kLocales)];
  if (code == nullptr) return;
  for (std::size_t i = 0; i < std::size(kLocales); ++i) {
    if (std::strcmp(kLocales[i].code, code) != 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!tried[i]) {
        loaded[i] = ::newlocale(LC_ALL_MASK, kLocales[i].locale, static_cast<locale_t>(nullptr));
        tried[i] = true;
      }
    }
    if (loaded[i] == static_cast<locale_t>(nullptr)) return;
    locale_ = loaded[i];
    previous_ = ::uselocale(loaded[i]);
    return;
  }
}

ThreadLocale::~ThreadLocale() {
  if (locale_ != nullptr) ::uselocale(static_cast<locale_t>(previous_));
}

NumericConventions ThreadNumericConventions() {
  // nl_langinfo answers for the calling thread's locale (uselocale), unlike localeconv's
  // shared buffer.
  return NumericConventions{::nl_langinfo(RADIXCHAR), ::nl_langinfo(THOUSEP),
                            ::nl_langinfo(GROUPING)};
}

bool FormatCalendarTime(const CalendarFields& time, const char* format, char* buffer,
                        std::size_t size) {
  if (format == nullptr || buffer == nullptr || size == 0) return false;
  struct tm fields = CalendarTm(time);
  const LocalZone& zone = LocalZoneAt(fields);
  fields.tm_isdst = zone.isDst;
  fields.tm_gmtoff = zone.offset;
  fields.tm_zone = zone.name;
  return ::strftime(buffer, size, format, &fields) != 0;
}

}  // namespace gw::platform
