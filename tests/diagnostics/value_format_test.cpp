// Dates parsed by the calendar rules; numbers and dates in English and German conventions.
#include "diagnostics/value_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/message_catalog.h"
#include "platform/locale.h"
#include "support/scoped_environment.h"
#include "support/this_system.h"

namespace gw::diagnostics {

namespace {

// ParseDateTime returns 0 for a valid date and 1 otherwise. Years follow the Gregorian leap rules
// (2000 yes, 1900 no) and start at 1582-10-15. A "$Date:" prefix is accepted, with or without the
// closing " $". At most three digits of milliseconds are read. A dayOfWeek of 0 is Sunday, as
// 2026-12-13 shows.
TEST(ParseDateTime, FollowsTheCalendarAndTheValueSyntax) {
  struct Case {
    const char* text;
    int result;
    ParsedDate date;  // checked when valid
  };
  const Case cases[] = {
      {"2000-02-29", 0, {2000, 2, 2, 29, 0, 0, 0, 0}},
      {"1999-02-29", 1, {}},
      {"1900-02-29", 1, {}},
      {"2013-04-31", 1, {}},
      {"2013-05-31", 0, {2013, 5, 5, 31, 0, 0, 0, 0}},
      {"2013/05/02 14:03", 0, {2013, 5, 4, 2, 14, 3, 0, 0}},
      {"$Date: 2026-12-13 03:55:12 $", 0, {2026, 12, 0, 13, 3, 55, 12, 0}},
      {"$date: 2026-12-13 03:55:12.123", 0, {2026, 12, 0, 13, 3, 55, 12, 123}},
      {"1582-10-15", 0, {1582, 10, 5, 15, 0, 0, 0, 0}},
      {"1581-12-31", 1, {}},
      {"2026-13-01", 1, {}},
      {"2026-12-00", 1, {}},
      {"2026-12-13 24:00", 1, {}},
      {"2026-12-13 23:60", 1, {}},
      {"2026-12-13 23:59:60", 1, {}},
      {"2026-12-13 23:59:59.1000", 1, {}},
      {"2026-12-13 23:59x", 1, {}},
      {"2026-12-13x", 1, {}},
      {"2026-12", 1, {}},
      {"-2026-12-13", 1, {}},
      {"99999999999-01-01", 1, {}},
      {"", 1, {}},
  };
  for (const Case& c : cases) {
    ParsedDate date{};
    // ASSERT stops at the first row whose result differs, so the fields of a wrongly accepted date
    // are never compared.
    ASSERT_EQ(ParseDateTime(c.text, date), c.result) << c.text;
    if (c.result != 0) continue;
    const ParsedDate& e = c.date;
    // Comparing the fields as two vectors shows all eight at once in a failure message.
    EXPECT_EQ((std::vector<int>{date.year, date.month, date.dayOfWeek, date.day, date.hour,
                                date.minute, date.second, date.milliseconds}),
              (std::vector<int>{e.year, e.month, e.dayOfWeek, e.day, e.hour, e.minute, e.second,
                                e.milliseconds}))
        << c.text;
  }
}

// The formatting tests need the runtime locales; say which one is missing.
void ExpectLocales() {
  for (const auto& [code, name] : {std::pair{"enu", "en_US.UTF-8"}, {"deu", "de_DE.UTF-8"}}) {
    // Each code must give an active thread locale; the message names the system locale to install.
    ASSERT_TRUE(platform::ThreadLocale(code).Active())
        << name << " is not installed (scripts/install-deps.sh)";
  }
}

// Language codes are matched without regard to case ("DEU"), and an unknown code such as "nil"
// uses '.' and ',' as the defaults. Only characters before the last '.' are grouped, and a leading
// sign is left out of the groups.
TEST(FormatNumber, GroupsDigitsInTheCatalogsLanguage) {
  ExpectLocales();
  struct Case {
    const char* language;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"enu", "1234567.891", "1,234,567.891"},
      {"DEU", "1234567.891", "1.234.567,891"},
      {"enu", "1234", "1,234"},
      {"deu", "-123456", "-123.456"},  // a sign is no digit: it stays out of the groups
      {"enu", "-123", "-123"},
      {"enu", "+1234.5", "+1,234.5"},
      {"enu", "1-234", "1-,234"},  // other characters are grouped like digits
      {"enu", "1.2.3", "1.2.3"},        // only the last '.' is the decimal point
      {"enu", "123", "123"},
      {"enu", "", ""},
      {"nil", "12345.5", "12,345.5"},  // no locale: the defaults
  };
  for (const Case& c : cases) {
    MessageCatalog catalog;
    catalog.SetLanguage(c.language);
    std::string text;
    FormatNumber(catalog, text, c.value);
    EXPECT_EQ(text, c.text) << c.language << " " << c.value;
  }
}

// Sizes count from the right, taken in turn, and after the list the first size repeats:
// "123456789012" with 3,2 splits into 012, 89, 567, 234, 1, which reads "1,234,567,89,012". A size
// of CHAR_MAX ends the list, so the first size is reused. A first size of CHAR_MAX means no
// grouping.
TEST(FormatNumber, TakesTheGroupSizesInTurnThenTheFirstAgain) {
  struct Case {
    const char* separator;
    const char* grouping;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {",", "\3\2", "123456789012", "1,234,567,89,012"},
      {",", "\3\2", "12345", "12,345"},
      {",", "\2\3\1", "123456789", "1,23,4,567,89"},
      {",", "\4\177", "123456789", "1,2345,6789"},  // CHAR_MAX: no more sizes of its own
      {",", "\177", "123456789", "123456789"},       // a first size of CHAR_MAX: none at all
      {"\xE2\x80\xAF", "\3", "-1234567", "-1\xE2\x80\xAF" "234\xE2\x80\xAF" "567"},
  };
  for (const Case& c : cases) {
    std::string text;
    // Conventions are passed directly, so no locale is needed; a separator of several bytes is
    // inserted whole.
    FormatNumber(platform::NumericConventions{".", c.separator, c.grouping}, text, c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
}

TEST(FormatDate, FormatsValidDatesInTheCatalogsLanguageAndLeavesTheRest) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "the texts of %c and %Z and the TZ names are those of Linux's C library";
  }
  ExpectLocales();
  // UTC keeps %c's zone text fixed across machines.
  test_support::ScopedEnvironment zone("TZ", "UTC");
  struct Case {
    const char* language;
    const char* value;
    const char* format;
    const char* text;
  };
  // An empty format means the locale's %c. A year before 1900 or after 2037, or a text that does
  // not parse, is returned unchanged. A date with no time is taken as midnight.
  const Case cases[] = {
      {"enu", "2026-12-13 03:55:12", "", "Sun 13 Dec 2026 03:55:12 AM UTC"},
      {"deu", "2026-12-13 03:55:12", "", "So 13 Dez 2026 03:55:12 UTC"},
      {"deu", "2026-03-01", "%A, %d. %B %Y", "Sonntag, 01. März 2026"},
      {"enu", "2026-03-01 07:08", "%m/%d/%Y %I:%M %p", "03/01/2026 07:08 AM"},
      {"enu", "1850-01-01", "%Y", "1850-01-01"},  // before 1900: unchanged
      {"enu", "2038-01-01", "%Y", "2038-01-01"},  // after 2037: unchanged
      {"enu", "yesterday", "%Y", "yesterday"},
      {"enu", "2026-12-13", "", "Sun 13 Dec 2026 12:00:00 AM UTC"},
  };
  for (const Case& c : cases) {
    MessageCatalog catalog;
    catalog.SetLanguage(c.language);
    std::string text;
    FormatDate(catalog, text, c.value, c.format);
    EXPECT_EQ(text, c.text) << c.language << " " << c.value << " " << c.format;
  }
}

TEST(FormatDate, ShowsTheTimeAsWrittenInAndAroundADaylightSavingGap) {
  if (test_support::RunsOnWindows()) {
    GTEST_SKIP() << "the texts of %c and %Z and the TZ names are those of Linux's C library";
  }
  ExpectLocales();
  test_support::ScopedEnvironment zone("TZ", "Europe/Berlin");
  struct Case {
    const char* value;
    const char* text;
  };
  // 29 March is day 088 (31 + 28 + 29), and 2024-12-31 is day 366 of a leap year.
  const Case cases[] = {
      // 02:00 to 03:00 that night does not exist on the local clock; the value is shown
      // as written, not moved an hour on.
      {"2026-03-29 02:30:00", "Sun 088 02:30:00"},
      {"2026-03-29 01:59:59", "Sun 088 01:59:59 CET"},
      {"2026-03-29 03:00:00", "Sun 088 03:00:00 CEST"},
      {"2026-10-25 02:30:00", "Sun 298 02:30:00"},  // an hour that comes twice
      {"2024-12-31 23:00:00", "Tue 366 23:00:00 CET"},
  };
  for (const Case& c : cases) {
    MessageCatalog catalog;
    std::string text;
    FormatDate(catalog, text, c.value, "%a %j %H:%M:%S %Z");
    // Only the start is compared, so in the gap and in the hour that comes twice the zone text
    // that follows is not checked.
    EXPECT_EQ(text.substr(0, std::string_view(c.text).size()), c.text) << c.value;
  }
  // A zone set later is the one shown.
  test_support::ScopedEnvironment utc("TZ", "UTC");
  MessageCatalog catalog;
  std::string text;
  // The later UTC setting replaces the Berlin one for the rest of the test, so the same wall time
  // reads "UTC" here.
  FormatDate(catalog, text, "2026-03-29 01:59:59", "%H:%M %Z");
  EXPECT_EQ(text, "01:59 UTC");
}

}  // namespace

}  // namespace gw::diagnostics
