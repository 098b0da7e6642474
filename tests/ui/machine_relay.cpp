// The stand-in relay started for a fake machine.
#include "machine_relay.h"

#include "enrol/enrolment_fixture.h"

MachineRelay::MachineRelay(const test_support::FakeMachine& machine, EventLog& log,
                           Misbehaviour misbehaviour, int diagDurationMs) {
  RelayConfig config;
  config.listen = "127.0.0.1:0";
  config.tempFolder = machine.Path("tmp");
  config.misbehaviour = misbehaviour;
  config.diagDurationMs = diagDurationMs;
  relay_ = Relay::Start(config, log, error_);
  if (!relay_) return;
  address_ = std::make_unique<test_support::ScopedEnvironment>("GATEWRIGHT_RELAY",
                                                               relay_->Address().c_str());
  enrol_test::LayOutAgent(machine, {.coreServer = relay_->Address()});
}
