// ParseDateTime: what it takes is a real date and time.
#include <string_view>

#include "diagnostics/value_format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Zero-initialised, so any field the parser leaves unset reads as 0.
  gw::diagnostics::ParsedDate date{};
  if (gw::diagnostics::ParseDateTime(std::string_view(reinterpret_cast<const char*>(data), size),
                                     date) != 0) {
    // Refused text passes; only dates that were accepted are checked.
    return 0;
  }
  // February allows 29 here, and the leap-year check below narrows it to 28 in common years.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  FUZZ_CHECK(date.year >= 1582 && date.year <= 9999);
  FUZZ_CHECK(date.month >= 1 && date.month <= 12);
  FUZZ_CHECK(date.day >= 1 && date.day <= kDays[date.month - 1]);
  // Gregorian rule: 1900 is not a leap year, but 2000 is.
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  FUZZ_CHECK(date.month != 2 || date.day <= (leap ? 29 : 28));
  FUZZ_CHECK(date.dayOfWeek <= 6 && date.hour <= 23 && date.minute <= 59 && date.second <= 59);
  FUZZ_CHECK(date.milliseconds <= 999);
  return 0;
}
