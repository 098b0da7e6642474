// The connection-test tests' scripted calls on Windows: Sleep, connect and DeleteFileW.
#include "conntest/scripted_calls_record.h"

#include "platform/win32/system_calls.h"

namespace gw::conntest {
namespace {

void WINAPI RecordPause(DWORD milliseconds) {
  if (!RecordPauseOfThisThread(static_cast<long>(milliseconds))) ::Sleep(milliseconds);
}

int WSAAPI LimitedConnect(SOCKET socket, const sockaddr* address, int length) {
  if (TakeAllowedConnection()) return ::connect(socket, address, length);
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
  StartRecordingPauses();
  override_ = std::make_unique<Override>();
}

RecordedPauses::~RecordedPauses() = default;

std::vector<long> RecordedPauses::Ms() const { return PausesRecorded(); }

struct ConnectionLimit::Override {
  platform::SystemCallOverride<int(WSAAPI*)(SOCKET, const sockaddr*, int)> connect{
      platform::g_systemCalls.connect, &LimitedConnect};
};

ConnectionLimit::ConnectionLimit(int allowed) {
  AllowConnections(allowed);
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
