// Helpers for tests that need a second process: a forked child running a function, and a
// one-shot signal between processes.
#pragma once

#include <sys/types.h>

#include <functional>

namespace test_support {

// Forks; the child runs `body` and exits with its result (never returning into the test).
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The child's exit code; -1 when it did not exit normally or could not be started.
  int Wait();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A pipe made before forking: one process signals, the other blocks until it does.
class ProcessSignal {
 public:
  ProcessSignal();
  ~ProcessSignal();
  ProcessSignal(const ProcessSignal&) = delete;
  ProcessSignal& operator=(const ProcessSignal&) = delete;

  void Raise();
  // True once raised; false when every other process holding it ended without raising.
  // Call it in the waiting process only.
  bool Wait();

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace test_support
