// The served connections and the look at which of them their clients still hold.
#include "connection_roster.h"

#include <poll.h>

#include <algorithm>

namespace gw::relay {

void ConnectionRoster::Add(int fd) {
  std::lock_guard lock(mutex_);
  fds_.push_back(fd);
}

void ConnectionRoster::Remove(int fd) {
  std::lock_guard lock(mutex_);
  const auto found = std::find(fds_.begin(), fds_.end(), fd);
  if (found != fds_.end()) fds_.erase(found);
}

std::size_t ConnectionRoster::Held() const {
  std::lock_guard lock(mutex_);
  std::vector<pollfd> entries;
  entries.reserve(fds_.size());
  for (const int fd : fds_) entries.push_back({fd, POLLRDHUP, 0});
  // The descriptors stay open while the lock is held: Remove comes before every close.
  if (poll(entries.data(), entries.size(), 0) < 0) return fds_.size();
  const auto held = [](const pollfd& entry) {
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
  };
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), held));
}

}  // namespace gw::relay
