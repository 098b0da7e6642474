// One accepted TCP connection: buffered reads and complete writes.
#include "http_connection.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace gw::relay {

namespace {
constexpr std::size_t kReadChunk = 16384;
constexpr int kLingerMs = 1000;
constexpr std::size_t kLingerBytes = 1024 * 1024;
}  // namespace

HttpConnection::HttpConnection(int socketFd, const StopSignal& stop, int idleTimeoutMs,
                               ConnectionRoster* roster)
    : fd_(socketFd), stop_(stop), idleTimeoutMs_(idleTimeoutMs), roster_(roster) {
  if (roster_ != nullptr) roster_->Add(fd_);
}

HttpConnection::~HttpConnection() {
  if (fd_ >= 0) CloseDescriptor();
}

void HttpConnection::CloseDescriptor() {
  if (roster_ != nullptr) roster_->Remove(fd_);
  close(fd_);
  fd_ = -1;
}

void HttpConnection::Abort() {
  if (fd_ < 0) return;
  shutdown(fd_, SHUT_RDWR);
  CloseDescriptor();
}

void HttpConnection::CloseGracefully() {
  if (fd_ < 0) return;
  shutdown(fd_, SHUT_WR);
  for (std::size_t dropped = 0; dropped < kLingerBytes;) {
    position_ = buffer_.size();
    if (Fill(kLingerMs) != IoResult::Ok) break;
    dropped += buffer_.size();
  }
  CloseDescriptor();
}

IoResult HttpConnection::Fill(int timeoutMs) {
  if (fd_ < 0) return IoResult::Failed;
  buffer_.erase(0, position_);
  position_ = 0;
  // Bytes already there are taken at once; only an empty socket is waited on (with the
  // stop signal), which saves a poll per read while a request streams in.
  IoResult result = Receive(MSG_DONTWAIT);
  if (result != IoResult::Timeout) return result;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_.Descriptor(), POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoResult::Failed;
    }
    if (n == 0) return IoResult::Timeout;
    if (fds[1].revents != 0) return IoResult::Stopped;
    break;
  }
  return Receive(0);
}

// One receive into the buffer; Timeout when nothing is waiting (non-blocking only).
IoResult HttpConnection::Receive(int flags) {
  char chunk[kReadChunk];
  for (;;) {
    ssize_t got = recv(fd_, chunk, sizeof chunk, flags);
    if (got > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(got));
      return IoResult::Ok;
    }
    if (got == 0) return IoResult::Closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return IoResult::Timeout;
    if (errno != EINTR) return IoResult::Failed;
  }
}

IoResult HttpConnection::ReadLine(std::string& line, std::size_t maxBytes) {
  line.clear();
  std::size_t scanned = position_;
  for (;;) {
    std::size_t lf = buffer_.find('\n', scanned);
    if (lf != std::string::npos && lf - position_ < maxBytes) {
      line.assign(buffer_, position_, lf - position_);
      position_ = lf + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return IoResult::Ok;
    }
    if (buffer_.size() - position_ >= maxBytes) return IoResult::TooLong;
    scanned = buffer_.size();
    // Fill() may move the unread bytes to the front of the buffer.
    std::size_t before = position_;
    IoResult r = Fill(idleTimeoutMs_);
    if (r != IoResult::Ok) return r;
    scanned -= before - position_;
  }
}

IoResult HttpConnection::ReadExact(std::string& out, std::size_t count) {
  out.clear();
  while (out.size() < count) {
    if (position_ == buffer_.size()) {
      IoResult r = Fill(idleTimeoutMs_);
      if (r != IoResult::Ok) return r;
    }
    std::size_t take = std::min(count - out.size(), buffer_.size() - position_);
    out.append(buffer_, position_, take);
    position_ += take;
  }
  return IoResult::Ok;
}

bool HttpConnection::Write(std::string_view data) {
  while (!data.empty() && fd_ >= 0) {
    ssize_t sent = send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop_.Descriptor(), POLLIN, 0}};
    int n = poll(fds, 2, idleTimeoutMs_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || fds[1].revents != 0) return false;
  }
  return data.empty();
}

IoResult HttpConnection::HoldUntilPeerLeaves() {
  for (;;) {
    position_ = buffer_.size();
    IoResult r = Fill(-1);
    if (r != IoResult::Ok) return r;
  }
}

unsigned HttpConnection::PeerPort() const {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
  return 0;
}

bool HttpConnection::Pause(int ms) const { return !stop_.WaitFor(ms); }

}  // namespace gw::relay
