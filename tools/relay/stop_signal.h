// A one-shot "stop now" event that every blocking wait of the relay watches, so that
// shutdown wakes connection threads, slow answers and pending deliveries at once.
#pragma once

#include <atomic>

namespace gw::relay {

class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool Valid() const { return readFd_ >= 0; }
  // Fires the event; later calls do nothing.
  void Raise();
  // Readable once the event has fired; for poll() together with other descriptors.
  int Descriptor() const { return readFd_; }
  // True once the event has fired; a look without a system call.
  bool Raised() const { return writeFd_.load() < 0; }
  // Waits up to timeoutMs (negative: without limit); true when the event fired.
  bool WaitFor(int timeoutMs) const;

 private:
  int readFd_ = -1;
  std::atomic<int> writeFd_{-1};
};

}  // namespace gw::relay
