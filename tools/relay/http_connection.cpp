// One accepted TCP connection: buffered reads and complete writes.
#include "http_connection.h"

#include <algorithm>

namespace gw::relay {

namespace {
// A single read takes at most this many bytes.
constexpr std::size_t kReadChunk = 16384;
// CloseGracefully waits at most this long for each read while it drains the connection.
constexpr int kLingerMs = 1000;
// CloseGracefully drops at most about this many incoming bytes before it closes anyway.
constexpr std::size_t kLingerBytes = 1024 * 1024;
}  // namespace

// Registering with the roster is optional; with a roster, the socket is counted from construction
// until CloseDescriptor.
HttpConnection::HttpConnection(platform::SocketHandle socket, const platform::StopEvent& stop,
                               int idleTimeoutMs, ConnectionRoster* roster)
    : socket_(socket), stop_(stop), idleTimeoutMs_(idleTimeoutMs), roster_(roster) {
  if (roster_ != nullptr) roster_->Add(socket_);
}

HttpConnection::~HttpConnection() {
  if (socket_ != platform::kNoSocket) CloseDescriptor();
}

// The roster entry goes before the handle is closed, so a reused handle is never counted in its
// place.
void HttpConnection::CloseDescriptor() {
  if (roster_ != nullptr) roster_->Remove(socket_);
  platform::CloseSocketHandle(socket_);
  socket_ = platform::kNoSocket;
}

void HttpConnection::Abort() {
  if (socket_ == platform::kNoSocket) return;
  platform::ShutdownBoth(socket_);
  CloseDescriptor();
}

// After sending is shut down, incoming bytes are discarded until the peer closes, a read waits
// more than kLingerMs, stop is signalled, or about 1 MiB has been dropped; closing with unread
// data could otherwise make the stack reset the connection. Setting position_ to the end marks
// everything buffered as read, so Fill erases it.
void HttpConnection::CloseGracefully() {
  if (socket_ == platform::kNoSocket) return;
  platform::ShutdownSending(socket_);
  for (std::size_t dropped = 0; dropped < kLingerBytes;) {
    position_ = buffer_.size();
    if (Fill(kLingerMs) != IoResult::Ok) break;
    dropped += buffer_.size();
  }
  CloseDescriptor();
}

// The bytes already consumed are dropped first, so buffer_ always starts at the first unread byte
// after a Fill.
IoResult HttpConnection::Fill(int timeoutMs) {
  if (socket_ == platform::kNoSocket) return IoResult::Failed;
  buffer_.erase(0, position_);
  position_ = 0;
  // Bytes already there are taken at once; only an empty socket is waited on (with the
  // stop signal), which saves a wait per read while a request streams in.
  IoResult result = Receive(false);
  if (result != IoResult::Timeout) return result;
  switch (platform::WaitSocketOrStop(socket_, platform::SocketDirection::Receive, stop_,
                                     timeoutMs)) {
    case platform::WaitOutcome::Ready:
      return Receive(true);
    case platform::WaitOutcome::TimeOver:
      return IoResult::Timeout;
    case platform::WaitOutcome::Stopped:
      return IoResult::Stopped;
    case platform::WaitOutcome::Failed:
      break;
  }
  return IoResult::Failed;
}

// Without waiting, kWouldWait maps to Timeout, which Fill takes as the signal to wait on the
// socket; 0 means the peer closed.
IoResult HttpConnection::Receive(bool wait) {
  char chunk[kReadChunk];
  const long got = wait ? platform::ReceiveSome(socket_, chunk, sizeof chunk)
                        : platform::ReceiveNow(socket_, chunk, sizeof chunk);
  if (got > 0) {
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return IoResult::Ok;
  }
  if (got == 0) return IoResult::Closed;
  return got == platform::kWouldWait ? IoResult::Timeout : IoResult::Failed;
}

// A line ends at LF, and a CR just before it is removed; the line must be shorter than maxBytes.
// With maxBytes 4, "abc\n" is accepted but "abcd\n" gives TooLong.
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
    // The search resumes where it stopped: with position_ 100 and scanned 150, a Fill that moves
    // position_ to 0 leaves scanned at 50.
    scanned -= before - position_;
  }
}

// On a failed Fill, out keeps the bytes already taken.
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

// -1 from SendNow is a failure, and other non-positive results wait for the socket to accept more,
// up to the idle timeout or a stop; the result is true only when every byte was sent.
bool HttpConnection::Write(std::string_view data) {
  while (!data.empty() && socket_ != platform::kNoSocket) {
    const long sent = platform::SendNow(socket_, data.data(), data.size());
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent == -1) return false;
    if (platform::WaitSocketOrStop(socket_, platform::SocketDirection::Send, stop_,
                                   idleTimeoutMs_) != platform::WaitOutcome::Ready) {
      return false;
    }
  }
  return data.empty();
}

// Discards everything the peer sends and returns the first result of Fill that is not Ok.
IoResult HttpConnection::HoldUntilPeerLeaves() {
  for (;;) {
    position_ = buffer_.size();
    IoResult r = Fill(-1);
    if (r != IoResult::Ok) return r;
  }
}

// 0 when the socket is closed or the peer's address cannot be read.
unsigned HttpConnection::PeerPort() const {
  unsigned short port = 0;
  if (socket_ == platform::kNoSocket || !platform::PeerPort(socket_, port)) return 0;
  return port;
}

// True when the whole interval passed without the stop event being signalled.
bool HttpConnection::Pause(int ms) const { return !stop_.WaitFor(ms); }

}  // namespace gw::relay
