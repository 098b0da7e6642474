// The connection-test tests' scripted calls on Windows: Sleep, connect and DeleteFileW.
#include "conntest/scripted_calls.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/win32/system_calls.h"

namespace gw::conntest {
namespace {

std::mutex g_pausesMutex;
std::vector<long> g_pausesMs;
std::thread::id g_pausingThread;  // whose pauses are recorded

void WINAPI RecordPause(DWORD milliseconds) {
  if (std::this_thread::get_id() != g_pausingThread) return ::Sleep(milliseconds);
  std::lock_guard<std::mutex> lock(g_pausesMutex);
  g_pausesMs.push_back(static_cast<long>(milliseconds));
}

std::atomic<int> g_connectionsAllowed{0};

int WSAAPI LimitedConnect(SOCKET socket, const sockaddr* address, int length) {
  if (g_connectionsAllowed.fetch_sub(1) > 0) return ::connect(socket, address, length);
  WSASetLastError(WSAECONNREFUSED);
  return SOCKET_ERROR;
}

BOOL WINAPI RefuseDelete(LPCWSTR) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // namespace

struct RecordedPauses::Override {
  platform::SystemCallOverride<void(WINAPI*)(DWORD)> sleep{platform::g_systemCalls.Sleep,
                                                           &RecordPause};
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
  platform::SystemCallOverride<int(WSAAPI*)(SOCKET, const sockaddr*, int)> connect{
      platform::g_systemCalls.connect, &LimitedConnect};
};

ConnectionLimit::ConnectionLimit(int allowed) {
  g_connectionsAllowed = allowed;
  override_ = std::make_unique<Override>();
}

ConnectionLimit::~ConnectionLimit() = default;

struct RefusedDeletes::Override {
  platform::SystemCallOverride<BOOL(WINAPI*)(LPCWSTR)> remove{platform::g_systemCalls.DeleteFileW,
                                                              &RefuseDelete};
};

RefusedDeletes::RefusedDeletes() : override_(std::make_unique<Override>()) {}
RefusedDeletes::~RefusedDeletes() = default;

bool MakeFifo(const std::string&) { return false; }

}  // namespace gw::conntest
