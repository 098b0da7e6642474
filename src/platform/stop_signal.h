// Ctrl-C and SIGTERM as a request to stop what the program is waiting for, rather than
// an end of the process without a word.
//
// Linux choice: while a StopSignalCatcher lives, the two signals set a flag and interrupt
// a blocking read of the thread that takes them (no automatic restart), so a box waiting
// for a line of standard input returns as if its input had ended. Threads started while a
// StopSignalsHeldBack lives never take them, so that they reach the waiting thread.
#pragma once

#include <memory>

namespace gw::platform {

class StopSignalCatcher {
 public:
  StopSignalCatcher();
  // Puts back what the signals did before.
  ~StopSignalCatcher();
  StopSignalCatcher(const StopSignalCatcher&) = delete;
  StopSignalCatcher& operator=(const StopSignalCatcher&) = delete;

  // True once either signal came while the catcher lived.
  bool Caught() const;

 private:
  struct Saved;  // the signals' earlier actions
  std::unique_ptr<Saved> saved_;
};

// Blocks the two signals for the calling thread while it lives; threads it starts in
// that time inherit the block and keep it.
class StopSignalsHeldBack {
 public:
  StopSignalsHeldBack();
  ~StopSignalsHeldBack();
  StopSignalsHeldBack(const StopSignalsHeldBack&) = delete;
  StopSignalsHeldBack& operator=(const StopSignalsHeldBack&) = delete;

 private:
  struct Saved;  // the thread's earlier signal mask
  std::unique_ptr<Saved> saved_;
};

}  // namespace gw::platform
