// Dates parsed by the calendar rules; numbers and dates in English and German conventions.
#include "diagnostics/value_format.h"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/message_catalog.h"
#include "support/scoped_environment.h"

namespace {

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
    ASSERT_EQ(ParseDateTime(c.text, date), c.result) << c.text;
    if (c.result != 0) continue;
    const ParsedDate& e = c.date;
    EXPECT_EQ((std::vector<int>{date.year, date.month, date.dayOfWeek, date.day, date.hour,
                                date.minute, date.second, date.milliseconds}),
              (std::vector<int>{e.year, e.month, e.dayOfWeek, e.day, e.hour, e.minute, e.second,
                                e.milliseconds}))
        << c.text;
  }
}

TEST(FormatNumber, GroupsDigitsInTheCatalogsLanguage) {
  struct Case {
    const char* language;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"enu", "1234567.891", "1,234,567.891"},
      {"DEU", "1234567.891", "1.234.567,891"},
      {"enu", "1234", "1,234"},
      {"deu", "-123456", "-.123.456"},  // a sign is grouped like a digit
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

TEST(FormatDate, FormatsValidDatesInTheCatalogsLanguageAndLeavesTheRest) {
  test_support::ScopedEnvironment zone("TZ", "UTC");
  struct Case {
    const char* language;
    const char* value;
    const char* format;
    const char* text;
  };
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

}  // namespace
