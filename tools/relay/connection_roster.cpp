// The served connections and the look at which of them their clients still hold.
#include "connection_roster.h"

#include <algorithm>

#include "platform/socket.h"

namespace gw::relay {

void ConnectionRoster::Add(platform::SocketHandle socket) {
  std::lock_guard lock(mutex_);
  sockets_.push_back(socket);
}

void ConnectionRoster::Remove(platform::SocketHandle socket) {
  std::lock_guard lock(mutex_);
  const auto found = std::find(sockets_.begin(), sockets_.end(), socket);
  if (found != sockets_.end()) sockets_.erase(found);
}

std::size_t ConnectionRoster::Held() const {
  std::lock_guard lock(mutex_);
  // The sockets stay open while the lock is held: Remove comes before every close.
  return platform::CountHeldByPeers(sockets_);
}

}  // namespace gw::relay
