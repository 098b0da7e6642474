// Parameter values shown as numbers and dates in the conventions of the catalog's
// language, and the date syntax of diagnostic values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace gw::diagnostics {

class MessageCatalog;

struct ParsedDate {
  std::uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// 0 with `date` set for a valid "[$Date: ]year-month-day[ hour:minute[:second[.ms]]]"
// ('/' may stand for '-'; after the seconds a '$' or a space may follow), 1 otherwise.
// Years 1582 to 9999 with the Gregorian leap years; day of week 0 is Sunday.
int ParseDateTime(std::string_view text, ParsedDate& date);

// The value with the locale's thousands separator between digit groups and its decimal
// point for the last '.'; a leading '-' or '+' stays in front of the groups, the other
// characters are not checked. Defaults where the locale has none: ".", "," and groups of 3.
void FormatNumber(const MessageCatalog& catalog, std::string& out, std::string_view value);
// The same with the numeric conventions given (the grouping bytes in turn from the right,
// then the first size again).
void FormatNumber(const platform::NumericConventions& conventions, std::string& out,
                  std::string_view value);

// A date value formatted with strftime (`format`, "%c" when empty) in the catalog's
// locale, as UTF-8; a value that is no valid date, or not in the years 1900 to 2037,
// comes back unchanged.
void FormatDate(const MessageCatalog& catalog, std::string& out, std::string_view value,
                std::string_view format);

}  // namespace gw::diagnostics
