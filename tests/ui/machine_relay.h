// The stand-in relay for the window's tests: on loopback, writing its diagnostic records
// into the fake machine's temp folder, named by the machine's registry as the core
// server and, for the scope of the object, by GATEWRIGHT_RELAY as the relay.
#pragma once

#include <memory>
#include <string>

#include "relay/relay.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::ui {

class MachineRelay {
 public:
  // `diagDurationMs` spreads writing a record over that time; the agent is laid out.
  MachineRelay(const test_support::FakeMachine& machine, relay::EventLog& log,
               relay::Misbehaviour misbehaviour = {}, int diagDurationMs = 0);

  // Null, with Error() telling why, when the relay could not start.
  relay::Relay* Get() const { return relay_.get(); }
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
  std::unique_ptr<relay::Relay> relay_;
  std::unique_ptr<test_support::ScopedEnvironment> address_;
};

}  // namespace gw::ui
