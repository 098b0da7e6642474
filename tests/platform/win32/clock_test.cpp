// Tests of the tick counter and the calendar on Windows, with the clock calls faked
// through the Win32 call table.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

TEST(Win32Clock, TickCountIsTheSystemsTickWithoutItsWrap) {
  // Past 2^32 ms, where the 32-bit tick count of old would have wrapped (after 49 days).
  SystemCallOverride ticks(g_systemCalls.GetTickCount64, []() -> ULONGLONG {
    return 0x100000000ULL + 12345;
  });
  EXPECT_EQ(TickCountMs(), 0x100000000ULL + 12345);
}

TEST(Win32Clock, SecondsSince1970CountFromTheUnixEpochNotFrom1601) {
  static ULONGLONG fileTime;
  SystemCallOverride now(g_systemCalls.GetSystemTimeAsFileTime, [](LPFILETIME time) {
    time->dwLowDateTime = static_cast<DWORD>(fileTime);
    time->dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  });
  // 100-ns units since 1601-01-01: the Unix epoch is 11644473600 seconds later.
  fileTime = 116444736000000000ULL + 17000000009999999ULL;
  EXPECT_EQ(SecondsSince1970(), 1700000000);
  fileTime = 116444736000000000ULL;
  EXPECT_EQ(SecondsSince1970(), 0);
}

TEST(Win32Clock, LocalTimeFieldsFromTheSystemsLocalTime) {
  SystemCallOverride calendar(g_systemCalls.GetLocalTime, [](LPSYSTEMTIME time) {
    *time = SYSTEMTIME{2026, 12, 5, 4, 18, 49, 35, 999};  // wDayOfWeek 5 is a Friday
  });
  const LocalTime now = CurrentLocalTime();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.month, 12);
  EXPECT_EQ(now.day, 4);
  EXPECT_EQ(now.dayOfWeek, 5);
  EXPECT_EQ(now.hour, 18);
  EXPECT_EQ(now.minute, 49);
  EXPECT_EQ(now.second, 35);
}

TEST(Win32Clock, SleepAsksTheSystemForTheWholeTime) {
  static DWORD asked;
  asked = 0;
  SystemCallOverride sleep(g_systemCalls.Sleep, [](DWORD milliseconds) { asked = milliseconds; });
  SleepMs(1750);
  EXPECT_EQ(asked, 1750u);
}

}  // namespace
}  // namespace gw::platform
