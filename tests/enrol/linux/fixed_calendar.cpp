// The fixed calendar on Linux: clock_gettime replaced (every clock reads that second).
#include "enrol/fixed_calendar.h"

#include "platform/unix/system_calls.h"

namespace gw::enrol {
namespace {

std::int64_t g_fixedNow = 0;

int FixedClock(clockid_t, struct timespec* time) {
  time->tv_sec = static_cast<time_t>(g_fixedNow);
  time->tv_nsec = 0;
  return 0;
}

}  // namespace

struct FixedCalendar::Override {
  platform::SystemCallOverride<int (*)(clockid_t, struct timespec*)> clock{
      platform::g_systemCalls.clock_gettime, &FixedClock};
};

FixedCalendar::FixedCalendar(std::int64_t secondsSince1970) {
  g_fixedNow = secondsSince1970;
  override_ = std::make_unique<Override>();
}

FixedCalendar::~FixedCalendar() = default;

}  // namespace gw::enrol
