// Time on Linux: the monotonic tick counter, pauses and the local calendar time.
#include "platform/clock.h"

#include <cerrno>

#include "platform/unix/system_calls.h"

namespace gw::platform {

std::uint64_t TickCountMs() {
  struct timespec now {};
  g_systemCalls.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::uint64_t TickCountUs() {
  struct timespec now {};
  g_systemCalls.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

std::int64_t SecondsSince1970() {
  struct timespec now {};
  g_systemCalls.clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

void SleepMs(unsigned milliseconds) {
  struct timespec left {};
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal cuts the pause short; sleep on for what is left.
  while (g_systemCalls.nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

LocalTime CurrentLocalTime() {
  struct timespec now {};
  g_systemCalls.clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  struct tm parts {};
  if (g_systemCalls.localtime_r(&seconds, &parts) == nullptr) {
    return LocalTime{1970, 1, 1, 4, 0, 0, 0, 0};  // the epoch, a Thursday
  }
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                   parts.tm_hour, parts.tm_min, parts.tm_sec,
                   static_cast<int>(now.tv_nsec / 1000000)};
}

}  // namespace gw::platform
