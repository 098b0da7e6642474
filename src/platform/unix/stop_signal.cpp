// Stop signals on Linux: a handler that only sets a flag, installed without SA_RESTART.
#include "platform/stop_signal.h"

#include <atomic>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// Shared by all catchers: NoteStop sets it, Caught reads it, and each constructor clears it.
std::atomic<bool> g_stopCaught{false};

void NoteStop(int) { g_stopCaught.store(true); }

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

struct StopSignalCatcher::Saved {
  struct sigaction interrupt {};
  struct sigaction terminate {};
};

struct StopSignalsHeldBack::Saved {
  sigset_t mask {};
};

StopSignalCatcher::StopSignalCatcher() : saved_(std::make_unique<Saved>()) {
  // Cleared first so that a signal noted under an earlier catcher is not reported by this one.
  g_stopCaught.store(false);
  struct sigaction action {};
  action.sa_handler = &NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the waiting read returns
  // The previous actions go into saved_, and the destructor puts the same pair back.
  g_systemCalls.sigaction(SIGINT, &action, &saved_->interrupt);
  g_systemCalls.sigaction(SIGTERM, &action, &saved_->terminate);
}

StopSignalCatcher::~StopSignalCatcher() {
  g_systemCalls.sigaction(SIGINT, &saved_->interrupt, nullptr);
  g_systemCalls.sigaction(SIGTERM, &saved_->terminate, nullptr);
}

bool StopSignalCatcher::Caught() const { return g_stopCaught.load(); }

StopSignalsHeldBack::StopSignalsHeldBack() : saved_(std::make_unique<Saved>()) {
  const sigset_t signals = StopSignals();
  // Blocks SIGINT and SIGTERM for the calling thread only; threads it starts while they are held
  // back inherit the blocked mask.
  g_systemCalls.pthread_sigmask(SIG_BLOCK, &signals, &saved_->mask);
}

StopSignalsHeldBack::~StopSignalsHeldBack() {
  // SIG_SETMASK restores the whole earlier mask rather than unblocking the two, so signals that
  // were blocked before stay blocked.
  g_systemCalls.pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
}

}  // namespace gw::platform
