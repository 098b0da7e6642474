// The platform layer's tick counter set by the test, through the system-call table: each
// system's clock call is replaced for the object's lifetime (linux/ and windows/).
#pragma once

#include <cstdint>
#include <memory>

namespace gw::console {

class ScriptedTicks {
 public:
  ScriptedTicks();
  ~ScriptedTicks();
  ScriptedTicks(const ScriptedTicks&) = delete;
  ScriptedTicks& operator=(const ScriptedTicks&) = delete;

  // What the tick counter reads from now on.
  void SetMs(std::uint64_t milliseconds);

 private:
  struct Override;
  std::unique_ptr<Override> override_;
};

}  // namespace gw::console
