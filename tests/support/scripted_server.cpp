// A scripted loopback TCP server for protocol tests.
#include "support/scripted_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace test_support {
namespace {

// The server looks at its stop flag at least this often.
constexpr int kSliceMs = 50;

using Clock = std::chrono::steady_clock;

// Each connection's waits share one deadline, taken when its handler starts: now plus 20000 ms.
Clock::time_point ConnectionDeadline() {
  return Clock::now() + std::chrono::milliseconds(ScriptedServer::kConnectionLimitMs);
}

// The value of a "Content-Length" line of an HTTP head, or 0.
std::size_t ContentLength(const std::string& head) {
  // The head is searched in lower case, so the name matches in any spelling. Because the name must
  // follow a newline, only header lines after the request line are found. strtoul skips the space
  // after the colon and stops at '\r': in "POST / HTTP/1.1\r\nContent-Length: 5\r\n" this gives 5.
  // A value with no digits gives 0.
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string name = "\ncontent-length:";
  const std::size_t at = lower.find(name);
  if (at == std::string::npos) return 0;
  return std::strtoul(lower.c_str() + at + name.size(), nullptr, 10);
}

// SendSome may take fewer bytes than offered, so the loop sends the rest. A result of 0 or below
// ends it as a failure.
bool SendAll(gw::platform::SocketHandle socket, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long sent = gw::platform::SendSome(socket, bytes.data() + done, bytes.size() - done);
    if (sent <= 0) return false;
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<ConnectionScript> scripts)
    : scripts_(std::move(scripts)) {
  // On failure a test failure is recorded and no thread starts. The destructor then finds an
  // unjoinable acceptor and no handlers.
  listener_ = gw::platform::ListenOnLoopback(port_);
  if (listener_ == gw::platform::kNoSocket) {
    port_ = 0;
    ADD_FAILURE() << "scripted server: cannot listen on 127.0.0.1, error "
                  << gw::platform::LastSocketError();
    return;
  }
  acceptor_ = std::thread(&ScriptedServer::AcceptLoop, this);
}

// Notifying wakes a handler inside its piece-gap wait at once. The other loops see stopping_
// within one 50 ms slice. The acceptor is joined before the handlers because only the accept
// thread appends to handlers_.
ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& handler : handlers_) handler.join();
  if (listener_ != gw::platform::kNoSocket) gw::platform::CloseSocketHandle(listener_);
}

std::string ScriptedServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

bool ScriptedServer::Stopping() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_;
}

std::size_t ScriptedServer::Accepted() {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

bool ScriptedServer::WaitEnded(std::unique_lock<std::mutex>& lock, std::size_t index) {
  // The predicate covers both a connection that never came (index past the end) and one not yet
  // finished; the failure message tells the two apart.
  const bool ended = changed_.wait_for(lock, std::chrono::milliseconds(kConnectionLimitMs), [&] {
    return index < connections_.size() && connections_[index].finished;
  });
  if (!ended) {
    ADD_FAILURE() << "scripted server: connection " << index
                  << (index < connections_.size() ? " did not end" : " never came");
  }
  return ended;
}

std::string ScriptedServer::Received(std::size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitEnded(lock, index);
  return index < connections_.size() ? connections_[index].received : std::string();
}

bool ScriptedServer::ResetByClient(std::size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The short-circuit reads `reset` only when WaitEnded proved the index exists.
  return WaitEnded(lock, index) && connections_[index].reset;
}

void ScriptedServer::AcceptLoop() {
  while (!Stopping()) {
    // Waiting one slice at most lets the loop check the stop flag every 50 ms. A time-out or error
    // just goes round again.
    if (gw::platform::WaitReadable(listener_, kSliceMs) != 1) continue;
    const gw::platform::SocketHandle socket = gw::platform::AcceptConnection(listener_);
    if (socket == gw::platform::kNoSocket) continue;
    std::size_t index = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      index = connections_.size();
      // Only scripted connections get a slot, so Accepted() never exceeds the script. With two
      // scripts, a third connection gets index 2, is closed, and connections_ stays at two.
      if (index < scripts_.size()) connections_.emplace_back();
    }
    if (index >= scripts_.size()) {
      gw::platform::CloseSocketHandle(socket);  // beyond the script
      continue;
    }
    handlers_.emplace_back(&ScriptedServer::Serve, this, index, socket);
  }
}

bool ScriptedServer::ReceiveSlice(std::size_t index, gw::platform::SocketHandle socket) {
  // A negative result is an error; 0 is a slice that timed out, and receiving goes on unless the
  // server stops. A receive of 0 bytes is the client's orderly close.
  const int ready = gw::platform::WaitReadable(socket, kSliceMs);
  if (ready < 0) return false;
  if (ready == 0) return !Stopping();
  char buffer[4096];
  const long count = gw::platform::ReceiveSome(socket, buffer, sizeof buffer);
  if (count <= 0) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  connections_[index].received.append(buffer, static_cast<std::size_t>(count));
  return !stopping_;
}

bool ScriptedServer::RequestComplete(std::size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string& bytes = connections_[index].received;
  const std::size_t headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  // The head is passed with its last CRLF, so the final header line is searched. With
  // "Content-Length: 2", the request is complete at headEnd + 4 + 2 bytes.
  return bytes.size() >= headEnd + 4 + ContentLength(bytes.substr(0, headEnd + 2));
}

void ScriptedServer::Serve(std::size_t index, gw::platform::SocketHandle socket) {
  const ConnectionScript& script = scripts_[index];
  const Clock::time_point deadline = ConnectionDeadline();
  bool open = true;
  // If the client closes, fails or passes the deadline before a whole request arrives, open is
  // false and nothing is sent.
  if (script.when == AnswerWhen::AfterRequest) {
    while (open && !RequestComplete(index)) {
      open = ReceiveSlice(index, socket) && Clock::now() < deadline;
    }
  }
  for (std::size_t i = 0; open && i < script.answer.size(); ++i) {
    if (i > 0 && script.pieceGapMs > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      // The wait returns true only when stopping_ was set. Then open goes false and the remaining
      // pieces are not sent.
      open = !changed_.wait_for(lock, std::chrono::milliseconds(script.pieceGapMs),
                                [this] { return stopping_; });
    }
    open = open && SendAll(socket, script.answer[i]);
  }
  // A reset connection is not read; the close below, after SetLingerReset, is what resets it.
  if (open && script.ending == Ending::Reset) {
    gw::platform::SetLingerReset(socket);
  } else if (open) {
    // Hold skips the shutdown, so the client sees no end of stream. Both it and Close read on
    // until the client closes, an error, a stop or the deadline.
    if (script.ending == Ending::Close) gw::platform::ShutdownSending(socket);
    while (ReceiveSlice(index, socket) && Clock::now() < deadline) {
    }
    if (script.ending == Ending::HoldWatchingReset && !Stopping()) {
      // A hard close may end the sending first and reset a moment later.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // The wait takes the time left to the deadline, clamped to 0 once it has passed.
      const bool reset =
          gw::platform::WaitTornDown(socket, std::max(0, static_cast<int>(left.count()))) == 1;
      std::lock_guard<std::mutex> lock(mutex_);
      connections_[index].reset = reset;
    }
  }
  gw::platform::CloseSocketHandle(socket);
  {
    // finished is set last, under the lock, then notified. A waiter in WaitEnded thus reads the
    // final received bytes and reset flag.
    std::lock_guard<std::mutex> lock(mutex_);
    connections_[index].finished = true;
  }
  changed_.notify_all();
}

}  // namespace test_support
