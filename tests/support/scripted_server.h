// A scripted loopback TCP server for protocol tests.
//
// The test writes down, per connection, what the server answers and how the connection
// ends; the server listens on 127.0.0.1 at a free port, plays the script, and records
// every byte the client sent, which the test then compares with the exact bytes expected.
//
//   ScriptedServer server({{.answer = {"HTTP/1.1 200 OK\r\n", "Content-Length: 2\r\n\r\nhi"}}});
//   CHTTPSession session;
//   ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr), 0);
//   ... SendRequest, ReadResponse, Read ...
//   session.Close(0);
//   EXPECT_EQ(server.Received(0), "GET / HTTP/1.1\r\nHost:127.0.0.1:...\r\n\r\n");
//
// Closing with a reset (the session's Close(0)) may make the server's system discard
// bytes it has not read yet: check bytes written just before closing after the answer
// came back, or close gracefully (CloseSocket(0)).
//
// Connections are served in the order they are accepted, each by the next script entry,
// on a thread of its own; connections beyond the script are closed at once. No wait of
// the server is unbounded: every connection gives up after kConnectionLimitMs, and the
// destructor stops and joins everything, whatever state the client left.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace test_support {

// When the server starts answering.
enum class AnswerWhen {
  AfterRequest,  // after a whole HTTP request: the head up to its blank line, then as
                 // many body bytes as its Content-Length says (none without one)
  AtOnce,        // as soon as the connection is accepted
};

// How the server ends the connection after its answer.
enum class Ending {
  Close,  // ends its sending side (the client reads end of stream) and keeps reading
          // until the client closes
  Reset,  // resets the connection at once (the client's next read or write fails)
  Hold,   // stays open, sending nothing more, until the client closes
  HoldWatchingReset,  // as Hold; after the client's end also waits (bounded) for the
                      // reset a hard close sends, which ResetByClient() then reports
};

struct ConnectionScript {
  // The answer, piece by piece: each piece goes out in a send of its own. Empty: the
  // server never answers.
  std::vector<std::string> answer;
  AnswerWhen when = AnswerWhen::AfterRequest;
  Ending ending = Ending::Close;
  // A pause before each piece after the first: a server that trickles its answer.
  int pieceGapMs = 0;
};

class ScriptedServer {
 public:
  // Bounds every wait of a connection and of Received().
  static constexpr int kConnectionLimitMs = 20000;

  explicit ScriptedServer(std::vector<ConnectionScript> scripts);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  // False when the server could not listen (then Port() is 0).
  bool Listening() const { return listener_ != gw::platform::kNoSocket; }
  unsigned short Port() const { return port_; }
  // "127.0.0.1:<port>", ready for StartSession or GATEWRIGHT_RELAY.
  std::string Address() const;

  // The bytes the client sent on connection `index` (0 = first accepted), once that
  // connection has ended (the client closed or reset it, or the server reset it). Waits
  // at most kConnectionLimitMs; a connection that never came or never ended gives what
  // arrived so far (empty when none) and a test failure is recorded.
  std::string Received(std::size_t index);

  // Whether the client reset connection `index` (a hard close) rather than ending it in
  // order; waits for the connection to end as Received() does. Only connections scripted
  // with Ending::HoldWatchingReset watch for a reset.
  bool ResetByClient(std::size_t index);

  // Connections accepted so far.
  std::size_t Accepted();

 private:
  struct Connection {
    std::string received;
    bool finished = false;
    bool reset = false;
  };

  void AcceptLoop();
  void Serve(std::size_t index, gw::platform::SocketHandle socket);
  bool Stopping();
  // Waits until connection `index` has ended; false (and a test failure) when it did not
  // within kConnectionLimitMs. Called with mutex_ held by `lock`.
  bool WaitEnded(std::unique_lock<std::mutex>& lock, std::size_t index);
  // Receives what is there (waiting at most one slice) into connection `index`.
  // False once the client closed, the connection failed or the server stops.
  bool ReceiveSlice(std::size_t index, gw::platform::SocketHandle socket);
  bool RequestComplete(std::size_t index);

  std::vector<ConnectionScript> scripts_;
  gw::platform::SocketHandle listener_ = gw::platform::kNoSocket;
  unsigned short port_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::vector<Connection> connections_;  // guarded by mutex_
  std::vector<std::thread> handlers_;    // touched by the accept thread only
  std::thread acceptor_;
};

}  // namespace test_support
