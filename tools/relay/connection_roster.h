// The connections a server is serving, so that it can tell how many of them their clients
// still hold: under load a serving thread notices a client's reset or close only when it
// next runs, and such a connection must not keep a new client out.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/native_handle.h"

namespace gw::relay {

class ConnectionRoster {
 public:
  // Add before serving a socket; Remove before closing it, so that a handle reused by the
  // next accepted connection is never looked at in its place.
  void Add(platform::SocketHandle socket);
  void Remove(platform::SocketHandle socket);
  // The connections whose client has neither reset nor closed its end (a look without
  // waiting).
  std::size_t Held() const;

 private:
  mutable std::mutex mutex_;
  std::vector<platform::SocketHandle> sockets_;
};

}  // namespace gw::relay
