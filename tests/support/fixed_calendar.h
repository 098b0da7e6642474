// Stops the calendar clock at a time the test sets (Linux: clock_gettime of
// CLOCK_REALTIME; Windows: GetSystemTimeAsFileTime); the monotonic clock runs on.
//
//   test_support::FixedCalendar calendar;
//   calendar.Set(0x5F5E00AB);  // seconds since 1970
//
// One at a time; make it while no other thread uses the layer, as the system-call table
// is not locked.
#pragma once

#include <cstdint>

namespace test_support {

class FixedCalendar {
 public:
  FixedCalendar();
  ~FixedCalendar();
  FixedCalendar(const FixedCalendar&) = delete;
  FixedCalendar& operator=(const FixedCalendar&) = delete;

  void Set(std::int64_t secondsSince1970);
};

}  // namespace test_support
