// Time: the tick counter, pauses and the local calendar time.
#pragma once

#include <cstdint>

namespace gw::platform {

// Milliseconds of a monotonic clock (CLOCK_MONOTONIC: it does not jump with the
// calendar and does not count a suspended machine's sleep). Unlike the 32-bit Windows
// tick count it does not wrap.
std::uint64_t TickCountMs();
// The same clock in microseconds, for times shorter than a millisecond.
std::uint64_t TickCountUs();

// Whole seconds of the calendar clock since 1970-01-01 00:00:00 UTC.
std::int64_t SecondsSince1970();

// Pauses the calling thread; a signal that interrupts the pause does not shorten it.
void SleepMs(unsigned milliseconds);

struct LocalTime {
  int year;       // four digits
  int month;      // 1..12
  int day;        // 1..31
  int dayOfWeek;  // 0 = Sunday
  int hour, minute, second;
  int millisecond;  // 0..999
};
// The calendar time in the time zone of the process (TZ, else the system's). Should the
// conversion fail, 1 January 1970 00:00:00, a Thursday.
LocalTime CurrentLocalTime();

}  // namespace gw::platform
