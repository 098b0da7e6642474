// The connection-test tests' scripted calls on Linux: nanosleep, connect and unlink; and
// mkfifo.
#include "conntest/scripted_calls.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/unix/system_calls.h"

namespace gw::conntest {
namespace {

std::mutex g_pausesMutex;
std::vector<long> g_pausesMs;
std::thread::id g_pausingThread;  // whose pauses are recorded

int RecordPause(const struct timespec* duration, struct timespec* remaining) {
  if (std::this_thread::get_id() != g_pausingThread) return ::nanosleep(duration, remaining);
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  g_pausesMs.push_back(duration->tv_sec * 1000 + duration->tv_nsec / 1000000);
  return 0;
}

std::atomic<int> g_connectionsAllowed{0};

int LimitedConnect(int socket, const struct sockaddr* address, socklen_t length) {
  if (g_connectionsAllowed.fetch_sub(1) > 0) return ::connect(socket, address, length);
  errno = ECONNREFUSED;
  return -1;
}

}  // namespace

struct RecordedPauses::Override {
  platform::SystemCallOverride<int (*)(const struct timespec*, struct timespec*)> sleep{
      platform::g_systemCalls.nanosleep, &RecordPause};
};

RecordedPauses::RecordedPauses() {
  {
    std::lock_guard<std::mutex> lock(g_pausesMutex);
    g_pausesMs.clear();
  }
  g_pausingThread = std::this_thread::get_id();
  override_ = std::make_unique<Override>();
}

RecordedPauses::~RecordedPauses() = default;

std::vector<long> RecordedPauses::Ms() const {
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  return g_pausesMs;
}

struct ConnectionLimit::Override {
  platform::SystemCallOverride<int (*)(int, const struct sockaddr*, socklen_t)> connect{
      platform::g_systemCalls.connect, &LimitedConnect};
};

ConnectionLimit::ConnectionLimit(int allowed) {
  g_connectionsAllowed = allowed;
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
