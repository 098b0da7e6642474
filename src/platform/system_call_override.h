// Replacing one entry of a system-call table (unix/ or win32/system_calls.h) for a scope:
// how tests make one call of the platform layer fail.
#pragma once

#include <type_traits>

namespace gw::platform {

// Replaces one entry of the table for the lifetime of the guard.
template <typename Call>
class SystemCallOverride {
 public:
  SystemCallOverride(Call& entry, std::type_identity_t<Call> replacement)
      : entry_(entry), saved_(entry) {
    entry_ = replacement;
  }
  ~SystemCallOverride() { entry_ = saved_; }
  SystemCallOverride(const SystemCallOverride&) = delete;
  SystemCallOverride& operator=(const SystemCallOverride&) = delete;

 private:
  Call& entry_;
  Call saved_;
};

}  // namespace gw::platform
