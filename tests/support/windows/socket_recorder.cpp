// SocketRecorder's replacement calls on Windows: connect and send (Winsock has no
// MSG_MORE: no send is held); TCP_NODELAY by getsockopt.
#include "support/socket_recorder.h"

#include "platform/win32/system_calls.h"
#include "support/socket_record.h"

namespace test_support {
namespace {

using gw::platform::g_systemCalls;

// Saved by the constructor and restored by the destructor; the replacements call them whenever the
// record is not recording.
decltype(g_systemCalls.connect) g_realConnect;
decltype(g_systemCalls.send) g_realSend;

int WSAAPI RecordConnect(SOCKET socket, const sockaddr* address, int length) {
  SocketRecord& record = TheSocketRecord();
  if (!record.Records()) return g_realConnect(socket, address, length);
  // The address is read as sockaddr_in and its port turned from network to host order; the port is
  // recorded before the connect is pretended or made.
  record.Connected(ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port));
  // When pretended, connect reports success without touching the network, so no peer has to
  // listen.
  return record.pretended ? 0 : g_realConnect(socket, address, length);
}

int WSAAPI RecordSend(SOCKET socket, const char* bytes, int count, int flags) {
  SocketRecord& record = TheSocketRecord();
  if (!record.Records()) return g_realSend(socket, bytes, count, flags);
  // When pretended, all count bytes count as sent without using the socket; only a positive result
  // is recorded, so errors and zero-byte sends leave the record as it was.
  const int sent = record.pretended ? count : g_realSend(socket, bytes, count, flags);
  if (sent > 0) record.Sent(bytes, static_cast<std::size_t>(sent), false);
  return sent;
}

}  // namespace

SocketRecorder::SocketRecorder(Peer peer) {
  // Recording starts before the swap, so the first replaced connect already finds the record set
  // up for peer.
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

// Reads TCP_NODELAY back as a BOOL; the answer is false both when the option is off and when
// getsockopt fails.
bool NoDelayIsSet(gw::platform::SocketHandle socket) {
  BOOL noDelay = FALSE;
  int length = sizeof noDelay;
  return ::getsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY,
                      reinterpret_cast<char*>(&noDelay), &length) == 0 &&
         noDelay != FALSE;
}

}  // namespace test_support
