// The user's language from the locale environment variables, and calendar fields for
// strftime: the same on both systems.
#include "platform/locale_common.h"

#include <cstring>
#include <string_view>

#include "platform/environment.h"

namespace gw::platform {
namespace {

struct LanguageOfLocale {
  const char* prefix;  // "de_DE", or a bare language for its main country
  unsigned short langId;
};

// The longer prefix of a language comes first: "pt_PT" before "pt".
constexpr LanguageOfLocale kLanguages[] = {
    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_MO", 0x1404}, {"zh_SG", 0x1004}, {"zh", 0x0804},
    {"cs", 0x0405},    {"da", 0x0406},    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de", 0x0407},
    {"en_GB", 0x0809}, {"en", 0x0409},    {"es_MX", 0x080A}, {"es", 0x0C0A},    {"fi", 0x040B},
    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr", 0x040C},    {"hu", 0x040E},
    {"it", 0x0410},    {"ja", 0x0411},    {"ko", 0x0412},    {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"nb", 0x0414},    {"no", 0x0414},    {"nn", 0x0814},    {"pl", 0x0415},    {"pt_PT", 0x0816},
    {"pt", 0x0416},    {"ru", 0x0419},    {"sv", 0x041D},
};

// The prefix matches a whole language ("de") or language and territory ("de_DE").
bool LocaleStartsWith(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  if (name.size() == prefix.size()) return true;
  const char next = name[prefix.size()];
  return next == '_' || next == '.' || next == '@';
}

}  // namespace

bool LanguageIdFromEnvironment(unsigned short& langId) {
  langId = 0x0409;
  char name[256];
  // LANGUAGE, as gettext programs read it, is a list: its first entry counts.
  for (const char* variable : {"LC_ALL", "LANGUAGE", "LC_MESSAGES", "LANG"}) {
    if (!GetEnvironmentText(variable, name, sizeof name)) continue;
    if (std::strcmp(variable, "LANGUAGE") == 0) {
      if (char* colon = std::strchr(name, ':')) *colon = '\0';
    }
    if (name[0] == '\0') continue;
    for (const LanguageOfLocale& language : kLanguages) {
      if (LocaleStartsWith(name, language.prefix)) {
        langId = language.langId;
        break;
      }
    }
    return true;
  }
  return false;
}

struct tm CalendarTm(const CalendarFields& time) {
  struct tm fields {};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  fields.tm_wday = time.weekday;
  fields.tm_yday = time.yearDay;
  fields.tm_isdst = -1;
  return fields;
}

}  // namespace gw::platform
