// Records what the sockets of the thread that made it do through the platform layer: the
// port of each connect and the bytes of each send. With a pretended peer no connection
// is made at all: connects succeed at once and sends take every byte, so that a test can
// see what would go to a host it must never reach (port 80 of a name).
//
//   test_support::SocketRecorder recorder(test_support::Peer::Pretended);
//
// Other threads' calls (a scripted server's) go on to the system unrecorded. Make it
// before another thread uses the layer, as the system-call table is not locked.
#pragma once

#include <string>
#include <vector>

#include "platform/native_handle.h"

namespace test_support {

enum class Peer { Real, Pretended };

struct RecordedSend {
  std::string bytes;
  // Held back to leave with the next send (MSG_MORE on Linux; Winsock has no such flag,
  // so on Windows never).
  bool heldForNext = false;
};

class SocketRecorder {
 public:
  explicit SocketRecorder(Peer peer);
  ~SocketRecorder();
  SocketRecorder(const SocketRecorder&) = delete;
  SocketRecorder& operator=(const SocketRecorder&) = delete;

  // The port (in host order) of every connect, in order.
  std::vector<unsigned short> ConnectedPorts() const;
  std::vector<RecordedSend> Sends() const;
};

// Whether small segments of `socket` leave without waiting for an acknowledgement
// (TCP_NODELAY), as the system reports it.
bool NoDelayIsSet(gw::platform::SocketHandle socket);

}  // namespace test_support
