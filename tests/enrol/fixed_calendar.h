// The calendar clock standing at a given second for the object's lifetime, through each
// system's call table (linux/ and windows/ implement it).
#pragma once

#include <cstdint>
#include <memory>

namespace gw::enrol {

class FixedCalendar {
 public:
  explicit FixedCalendar(std::int64_t secondsSince1970);
  ~FixedCalendar();
  FixedCalendar(const FixedCalendar&) = delete;
  FixedCalendar& operator=(const FixedCalendar&) = delete;

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

}  // namespace gw::enrol
