// SocketRecorder's replacement calls on Linux: connect and send; TCP_NODELAY by
// getsockopt.
#include "support/socket_recorder.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include "platform/unix/system_calls.h"
#include "support/socket_record.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Saved at construction. They are called when the record is not recording, and when it is not
// pretending.
decltype(g_systemCalls.connect) g_realConnect;
decltype(g_systemCalls.send) g_realSend;

int RecordConnect(int fd, const sockaddr* address, socklen_t length) {
  SocketRecord& record = TheSocketRecord();
  if (!record.Records()) return g_realConnect(fd, address, length);
  // The port is read through the sockaddr_in layout and converted from network byte order. While
  // pretending, connect reports success without reaching the real call.
  record.Connected(ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port));
  return record.pretended ? 0 : g_realConnect(fd, address, length);
}

ssize_t RecordSend(int fd, const void* bytes, size_t count, int flags) {
  SocketRecord& record = TheSocketRecord();
  if (!record.Records()) return g_realSend(fd, bytes, count, flags);
  // While pretending, every byte counts as sent. Only a positive count is recorded, so failed and
  // empty sends leave no trace. MSG_MORE is passed on as whether more follows.
  const ssize_t sent = record.pretended ? static_cast<ssize_t>(count)
                                        : g_realSend(fd, bytes, count, flags);
  if (sent > 0) record.Sent(bytes, static_cast<size_t>(sent), (flags & MSG_MORE) != 0);
  return sent;
}

}  // namespace

SocketRecorder::SocketRecorder(Peer peer) {
  // Recording is started before the table changes, so the record is ready for the first replaced
  // call.
  StartRecording(peer);
  g_realConnect = g_systemCalls.connect;
  g_realSend = g_systemCalls.send;
  g_systemCalls.connect = &RecordConnect;
  g_systemCalls.send = &RecordSend;
}

SocketRecorder::~SocketRecorder() {
  g_systemCalls.connect = g_realConnect;
  g_systemCalls.send = g_realSend;
}

bool NoDelayIsSet(gw::platform::SocketHandle socket) {
  int noDelay = 0;
  socklen_t length = sizeof noDelay;
  // Asks the socket directly, not through the system-call table. False when getsockopt fails.
  return ::getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0 && noDelay != 0;
}

}  // namespace test_support
