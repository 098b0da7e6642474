// Helpers for tests that need a second process.
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace test_support {

ChildProcess::ChildProcess(const std::function<int()>& body) {
  pid_ = fork();
  if (pid_ == 0) _exit(body());
}

ChildProcess::~ChildProcess() { Wait(); }

int ChildProcess::Wait() {
  if (pid_ > 0) {
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    status_ = (done == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  return status_;
}

ProcessSignal::ProcessSignal() {
  if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
}

ProcessSignal::~ProcessSignal() {
  for (int fd : fds_) {
    if (fd >= 0) close(fd);
  }
}

void ProcessSignal::Raise() {
  const char byte = 1;
  while (write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

bool ProcessSignal::Wait() {
  // The waiter never raises this signal: giving up its own write end lets a raiser that
  // died without raising end the wait instead of hanging it.
  if (fds_[1] >= 0) {
    close(fds_[1]);
    fds_[1] = -1;
  }
  char byte = 0;
  ssize_t n;
  while ((n = read(fds_[0], &byte, 1)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

}  // namespace test_support
