// gatewright-relay: the stand-in for the local gateway relay and the core server, for
// tests and the demo. Usage: see RelayUsage().
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "event_log.h"
#include "file_output.h"
#include "relay.h"
#include "relay_options.h"

namespace gw::relay {
namespace {

// The relay from its options to the stop signal; its exit status.
int RunRelay(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  RelayOptions options;
  std::string error;
  if (!ParseRelayOptions(arguments, options, error)) {
    std::fprintf(stderr, "gatewright-relay: %s\n%s", error.c_str(), RelayUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(RelayUsage().c_str(), stdout);
    return 0;
  }

  // The stop signals are taken by sigwait below; every thread started later inherits the
  // mask, so none of them is interrupted by them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  EventLog log;
  std::unique_ptr<Relay> relay = Relay::Start(options.config, log, error);
  if (!relay) {
    std::fprintf(stderr, "gatewright-relay: %s\n", error.c_str());
    return 1;
  }
  // Logged before readiness is announced, so it comes before any request's line.
  log.Line("listening on " + relay->Address());
  if (!options.readyFile.empty() &&
      !WriteFileAtomically(options.readyFile, relay->Address() + "\n", 0644)) {
    std::fprintf(stderr, "gatewright-relay: cannot write %s\n", options.readyFile.c_str());
    return 1;
  }
  std::printf("%s\n", relay->Address().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  log.Line(received == SIGINT ? "stopping (SIGINT)" : "stopping (SIGTERM)");
  relay.reset();
  log.Line("stopped");
  return 0;
}

}  // namespace
}  // namespace gw::relay

int main(int argc, char** argv) { return gw::relay::RunRelay(argc, argv); }
