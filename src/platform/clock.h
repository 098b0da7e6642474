// Time: the tick counter, pauses and the local calendar time.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock.
std::uint64_t TickCountMs();

void SleepMs(unsigned milliseconds);

struct LocalTime {
  int year;       // four digits
  int month;      // 1..12
  int day;        // 1..31
  int dayOfWeek;  // 0 = Sunday
  int hour, minute, second;
};
LocalTime CurrentLocalTime();

}  // namespace platform
