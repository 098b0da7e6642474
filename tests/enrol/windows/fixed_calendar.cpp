// The fixed calendar on Windows: GetSystemTimeAsFileTime replaced.
#include "enrol/fixed_calendar.h"

#include "platform/win32/system_calls.h"

namespace gw::enrol {
namespace {

// 100-ns units from 1601-01-01 to the fixed second.
ULONGLONG g_fixedFileTime = 0;

void WINAPI FixedSystemTime(LPFILETIME time) {
  time->dwLowDateTime = static_cast<DWORD>(g_fixedFileTime);
  time->dwHighDateTime = static_cast<DWORD>(g_fixedFileTime >> 32);
}

}  // namespace

struct FixedCalendar::Override {
  platform::SystemCallOverride<void(WINAPI*)(LPFILETIME)> clock{
      platform::g_systemCalls.GetSystemTimeAsFileTime, &FixedSystemTime};
};

FixedCalendar::FixedCalendar(std::int64_t secondsSince1970) {
  constexpr ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100-ns units
  g_fixedFileTime = kUnixEpoch + static_cast<ULONGLONG>(secondsSince1970) * 10000000ULL;
  override_ = std::make_unique<Override>();
}

FixedCalendar::~FixedCalendar() = default;

}  // namespace gw::enrol
