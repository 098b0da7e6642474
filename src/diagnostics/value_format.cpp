// Numbers and dates formatted in a catalog language, and the date parser.
#include "diagnostics/value_format.h"

#include <climits>

#include "diagnostics/catalog_language.h"
#include "diagnostics/message_catalog.h"
#include "platform/locale.h"

namespace gw::diagnostics {

namespace {

// strftime's output limit.
constexpr std::size_t kMaxDateText = 512;
// The years a calendar time structure of the original platform could hold.
constexpr int kFirstCalendarYear = 1900;
constexpr int kLastCalendarYear = 2037;

// Reads decimal digits at `at`; false when there is none or the number is absurdly long.
bool ReadNumber(std::string_view text, std::size_t& at, int& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (at - start >= 9) return false;
    value = value * 10 + (text[at++] - '0');
  }
  return at > start;
}

bool At(std::string_view text, std::size_t at, char c) { return at < text.size() && text[at] == c; }

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  switch (month) {
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return 31;
  }
}

// 0 for 1 January.
int DayOfYear(const ParsedDate& date) {
  int days = date.day - 1;
  for (int month = 1; month < date.month; ++month) days += DaysInMonth(date.year, month);
  return days;
}

// The switch to the catalog's locale: the canonical code of its language.
const char* LocaleCode(const MessageCatalog& catalog) {
  return CanonicalLanguage(catalog.GetLanguage());
}

}  // namespace

int ParseDateTime(std::string_view text, ParsedDate& date) {
  date = ParsedDate{};
  std::size_t at = 0;
  if (text.size() >= 7 && text[0] == '$' && (text[1] == 'D' || text[1] == 'd') &&
      text.substr(2, 5) == "ate: ") {
    at = 7;
  }
  int year = 0, month = 0, day = 0;
  auto dateSeparator = [&] {
    return At(text, at, '-') || At(text, at, '/') ? (++at, true) : false;
  };
  if (!ReadNumber(text, at, year) || year < 1582 || year > 9999 || !dateSeparator()) return 1;
  if (!ReadNumber(text, at, month) || month < 1 || month > 12 || !dateSeparator()) return 1;
  if (!ReadNumber(text, at, day) || day < 1 || day > DaysInMonth(year, month)) return 1;
  if (at < text.size() && text[at++] != ' ') return 1;

  const int a = (14 - month) / 12;
  const int y = year - a;
  const int m = month + 12 * a - 2;
  date.year = static_cast<std::uint16_t>(year);
  date.month = static_cast<std::uint16_t>(month);
  date.day = static_cast<std::uint16_t>(day);
  date.dayOfWeek =
      static_cast<std::uint16_t>((day + y + y / 4 - y / 100 + y / 400 + (31 * m) / 12) % 7);
  if (at >= text.size()) return 0;

  int hour = 0, minute = 0, second = 0, milliseconds = 0;
  if (!ReadNumber(text, at, hour) || hour > 23 || !At(text, at++, ':')) return 1;
  if (!ReadNumber(text, at, minute) || minute > 59) return 1;
  date.hour = static_cast<std::uint16_t>(hour);
  date.minute = static_cast<std::uint16_t>(minute);
  if (at >= text.size()) return 0;
  if (!At(text, at++, ':') || !ReadNumber(text, at, second) || second > 59) return 1;
  date.second = static_cast<std::uint16_t>(second);
  if (at >= text.size() || text[at] == '$' || text[at] == ' ') return 0;
  if (!At(text, at++, '.') || !ReadNumber(text, at, milliseconds) || milliseconds >= 1000) return 1;
  date.milliseconds = static_cast<std::uint16_t>(milliseconds);
  return 0;
}

void FormatNumber(const platform::NumericConventions& conventions, std::string& out,
                  std::string_view value) {
  const std::string_view point =
      conventions.decimalPoint.empty() ? std::string_view(".") : conventions.decimalPoint;
  const std::string_view separator = conventions.thousandsSeparator.empty()
                                         ? std::string_view(",")
                                         : conventions.thousandsSeparator;
  const std::string_view grouping =
      conventions.grouping.empty() ? std::string_view("\3") : conventions.grouping;

  out.clear();
  // A leading sign is no digit: it stays in front of the groups.
  if (!value.empty() && (value[0] == '-' || value[0] == '+')) {
    out += value[0];
    value.remove_prefix(1);
  }
  const std::size_t dot = value.rfind('.');
  const std::string_view integer = value.substr(0, dot);
  // Group sizes from the right: the grouping bytes in turn; once they run out (or one is
  // 0 or CHAR_MAX) the first size again for every further group. A first size of 0 (or
  // CHAR_MAX, C's "no more grouping") means no grouping at all.
  const auto usable = [](int size) { return size > 0 && size != CHAR_MAX; };
  const int first = static_cast<unsigned char>(grouping[0]);
  std::string reversed;
  std::size_t groupIndex = 0;
  bool ranOut = false;
  int groupSize = first;
  int inGroup = 0;
  for (std::size_t i = integer.size(); i-- > 0;) {
    if (usable(first) && inGroup == groupSize) {
      reversed.append(separator.rbegin(), separator.rend());
      inGroup = 0;
      const int next = ++groupIndex < grouping.size()
                           ? static_cast<unsigned char>(grouping[groupIndex])
                           : first;
      ranOut = ranOut || !usable(next) || groupIndex >= grouping.size();
      groupSize = ranOut ? first : next;
    }
    reversed += integer[i];
    ++inGroup;
  }
  out.append(reversed.rbegin(), reversed.rend());
  if (dot != std::string_view::npos) {
    out += point;
    out += value.substr(dot + 1);
  }
}

void FormatNumber(const MessageCatalog& catalog, std::string& out, std::string_view value) {
  // A rendering formats thousands of numbers in one language: its conventions are read
  // once for as long as the language stays the same.
  thread_local std::string language;
  thread_local platform::NumericConventions conventions;
  thread_local bool known = false;
  if (!known || language != catalog.GetLanguage()) {
    platform::ThreadLocale locale(LocaleCode(catalog));
    conventions = platform::ThreadNumericConventions();
    language = catalog.GetLanguage();
    known = true;
  }
  FormatNumber(conventions, out, value);
}

void FormatDate(const MessageCatalog& catalog, std::string& out, std::string_view value,
                std::string_view format) {
  out.assign(value);
  ParsedDate date{};
  if (ParseDateTime(value, date) != 0 || date.year < kFirstCalendarYear ||
      date.year > kLastCalendarYear) {
    return;
  }
  const std::string pattern = format.empty() ? std::string("%c") : std::string(format);
  char text[kMaxDateText];
  platform::ThreadLocale locale(LocaleCode(catalog));
  // The runtime locales are UTF-8: the text needs no conversion.
  if (platform::FormatCalendarTime({date.year, date.month, date.day, date.hour, date.minute,
                                    date.second, date.dayOfWeek, DayOfYear(date)},
                                   pattern.c_str(), text, sizeof text)) {
    out.assign(text);
  }
}

}  // namespace gw::diagnostics
