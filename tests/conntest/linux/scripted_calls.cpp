// The connection-test tests' scripted calls on Linux: nanosleep, connect and unlink; and
// mkfifo.
#include "conntest/scripted_calls_record.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/unix/system_calls.h"

namespace gw::conntest {
namespace {

// Backs the Linux scripted-call helpers by replacing entries of platform::g_systemCalls through a
// SystemCallOverride that each helper object owns. RecordedPauses routes nanosleep into the pause
// recorder, ConnectionLimit lets a set number of connects through and refuses the rest, and
// RefusedDeletes makes every unlink fail with EPERM. MakeFifo creates a named pipe with mode 0666.
int RecordPause(const struct timespec* duration, struct timespec* remaining) {
  // The duration is turned into whole milliseconds, e.g. 1 s plus 500000000 ns gives 1000 + 500 =
  // 1500; the real nanosleep runs only when the recorder does not take the pause.
  if (!RecordPauseOfThisThread(duration->tv_sec * 1000 + duration->tv_nsec / 1000000)) {
    return ::nanosleep(duration, remaining);
  }
  return 0;
}

int LimitedConnect(int socket, const struct sockaddr* address, socklen_t length) {
  if (TakeAllowedConnection()) return ::connect(socket, address, length);
  // Setting ECONNREFUSED lets the caller see an ordinary refused connection once the allowance is
  // used up.
  errno = ECONNREFUSED;
  return -1;
}

}  // namespace

struct RecordedPauses::Override {
  platform::SystemCallOverride<int (*)(const struct timespec*, struct timespec*)> sleep{
      platform::g_systemCalls.nanosleep, &RecordPause};
};

RecordedPauses::RecordedPauses() {
  // Recording starts before the override is installed, so the first redirected nanosleep already
  // finds the recorder running.
  StartRecordingPauses();
  override_ = std::make_unique<Override>();
}

// Defined here, where Override is a complete type, because the unique_ptr's deleter needs the full
// type.
RecordedPauses::~RecordedPauses() = default;

std::vector<long> RecordedPauses::Ms() const { return PausesRecorded(); }

struct ConnectionLimit::Override {
  platform::SystemCallOverride<int (*)(int, const struct sockaddr*, socklen_t)> connect{
      platform::g_systemCalls.connect, &LimitedConnect};
};

ConnectionLimit::ConnectionLimit(int allowed) {
  AllowConnections(allowed);
  override_ = std::make_unique<Override>();
}

ConnectionLimit::~ConnectionLimit() = default;

struct RefusedDeletes::Override {
  platform::SystemCallOverride<int (*)(const char*)> unlink{
      platform::g_systemCalls.unlink, [](const char*) { return errno = EPERM, -1; }};
};

RefusedDeletes::RefusedDeletes() : override_(std::make_unique<Override>()) {}
RefusedDeletes::~RefusedDeletes() = default;

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

}  // namespace gw::conntest
