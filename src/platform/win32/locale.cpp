// Windows: the user's language, and per-thread runtime locales of the C runtime.
//
// Windows choices: the locale environment variables count first when one is set (as
// MSYS and Cygwin shells set them, and as the tests do); otherwise the user's language is
// GetUserDefaultUILanguage, as the design has it. A runtime locale is switched for the
// calling thread only (_configthreadlocale), by its Windows name ("German_Germany"), and
// texts it formats are converted from its code page to UTF-8.
#include "platform/locale.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>
#include <string>
#include <utility>

#include "platform/locale_common.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

struct LocaleOfCode {
  const char* code;
  const wchar_t* runtimeName;  // as the C runtime's setlocale knows it
  const wchar_t* name;         // as the system's locale functions know it
};

constexpr LocaleOfCode kLocales[] = {
    {"enu", L"English_United States", L"en-US"}, {"deu", L"German_Germany", L"de-DE"},
    {"fra", L"French_France", L"fr-FR"},         {"jpn", L"Japanese_Japan", L"ja-JP"},
    {"cht", L"Chinese_Taiwan", L"zh-TW"},        {"chs", L"Chinese_China", L"zh-CN"},
    {"ptb", L"Portuguese_Brazil", L"pt-BR"},     {"esp", L"Spanish_Spain", L"es-ES"},
    {"rus", L"Russian_Russia", L"ru-RU"},        {"ita", L"Italian_Italy", L"it-IT"},
    {"kor", L"Korean_Korea", L"ko-KR"},
};

// The locale the calling thread formats in, or null for the C locale.
thread_local const LocaleOfCode* t_active = nullptr;

std::string LocaleText(const wchar_t* name, LCTYPE what) {
  wchar_t text[32] = {};
  const int length =
      g_systemCalls.GetLocaleInfoEx(name, what, text, static_cast<int>(std::size(text)));
  return length > 0 ? Narrow(text) : std::string();
}

// "3;2;0" (Windows) as C's grouping bytes "\3\2": a final 0 repeats the last group, as an
// end of the C text does.
std::string GroupingOf(const std::string& windows) {
  std::string grouping;
  for (char c : windows) {
    if (c >= '1' && c <= '9') grouping += static_cast<char>(c - '0');
  }
  return grouping;
}

}  // namespace

bool UserLanguageId(unsigned short& langId) {
  if (LanguageIdFromEnvironment(langId)) return true;
  langId = g_systemCalls.GetUserDefaultUILanguage();
  if (langId == 0) langId = 0x0409;
  return true;
}

ThreadLocale::ThreadLocale(const char* code) {
  if (code == nullptr) return;
  for (const LocaleOfCode& entry : kLocales) {
    if (std::strcmp(entry.code, code) != 0) continue;
    _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const wchar_t* before = _wsetlocale(LC_ALL, nullptr);
    auto* saved = new std::wstring(before != nullptr ? before : L"C");
    if (_wsetlocale(LC_ALL, entry.runtimeName) == nullptr) {
      delete saved;
      return;
    }
    locale_ = const_cast<LocaleOfCode*>(&entry);
    previous_ = new std::pair<std::wstring*, const LocaleOfCode*>(saved, t_active);
    t_active = &entry;
    return;
  }
}

ThreadLocale::~ThreadLocale() {
  if (locale_ == nullptr) return;
  auto* saved = static_cast<std::pair<std::wstring*, const LocaleOfCode*>*>(previous_);
  _wsetlocale(LC_ALL, saved->first->c_str());
  t_active = saved->second;
  delete saved->first;
  delete saved;
}

NumericConventions ThreadNumericConventions() {
  if (t_active == nullptr) return NumericConventions{".", "", ""};
  return NumericConventions{LocaleText(t_active->name, LOCALE_SDECIMAL),
                            LocaleText(t_active->name, LOCALE_STHOUSAND),
                            GroupingOf(LocaleText(t_active->name, LOCALE_SGROUPING))};
}

bool FormatCalendarTime(const CalendarFields& time, const char* format, char* buffer,
                        std::size_t size) {
  if (format == nullptr || buffer == nullptr || size == 0) return false;
  struct tm fields = CalendarTm(time);
  wchar_t wide[512];
  const std::size_t length = std::wcsftime(wide, std::size(wide), Wide(format).c_str(), &fields);
  if (length == 0) return false;
  const std::string text = Narrow(std::wstring_view(wide, length));
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace gw::platform
