// The stand-in relay started for a fake machine.
#include "machine_relay.h"

#include "enrol/enrolment_fixture.h"

namespace gw::ui {

// When Start fails, Error() holds the reason, Get() returns null, and neither the environment
// variable nor the agent is set up.
MachineRelay::MachineRelay(const test_support::FakeMachine& machine, relay::EventLog& log,
                           relay::Misbehaviour misbehaviour, int diagDurationMs) {
  relay::RelayConfig config;
  // Port 0 lets the system choose a free port, so the later steps read the actual address back
  // from the started relay.
  config.listen = "127.0.0.1:0";
  config.tempFolder = machine.Path("tmp");
  config.misbehaviour = misbehaviour;
  config.diagDurationMs = diagDurationMs;
  relay_ = relay::Relay::Start(config, log, error_);
  if (!relay_) return;
  address_ = std::make_unique<test_support::ScopedEnvironment>("GATEWRIGHT_RELAY",
                                                               relay_->Address().c_str());
  enrol::LayOutAgent(machine, {.coreServer = relay_->Address()});
}

}  // namespace gw::ui
