// The relay's one-shot stop signal.
#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace gw::relay {

StopSignal::StopSignal() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) == 0) {
    readFd_ = fds[0];
    writeFd_ = fds[1];
  }
}

StopSignal::~StopSignal() {
  if (readFd_ >= 0) close(readFd_);
  Raise();
}

// Closing the write end makes the read end readable (end of file) for every poller, for good.
void StopSignal::Raise() {
  int fd = writeFd_.exchange(-1);
  if (fd >= 0) close(fd);
}

bool StopSignal::WaitFor(int timeoutMs) const {
  if (readFd_ < 0) return true;
  pollfd p{readFd_, POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, timeoutMs);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;
  }
}

}  // namespace gw::relay
