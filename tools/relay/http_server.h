// A small HTTP/1.1 server: one thread per connection (at most kMaxConnections that their
// clients still hold), requests read with limits, keep-alive between requests, idle
// connections closed. Each thread accepts the connection it serves and then goes back to
// accepting, so that a new connection wakes one thread and is served there, with no
// hand-over between threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connection_roster.h"
#include "event_log.h"
#include "http_connection.h"
#include "http_message.h"
#include "misbehaviour.h"
#include "platform/socket.h"

namespace gw::relay {

class HttpServer {
 public:
  using Handler = std::function<AfterAnswer(HttpConnection&, const HttpRequest&)>;
  static constexpr std::size_t kMaxConnections = 64;

  HttpServer(Handler handler, const platform::StopEvent& stop, EventLog& log, int idleTimeoutMs);
  // Waits for every thread; they end once stop is raised.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on "host:port" ("[v6]:port" too; port 0 picks a free one) and starts
  // accepting. boundAddress receives the numeric "host:port" actually listened on.
  bool Start(const std::string& address, std::string& boundAddress, std::string& error);

 private:
  // Accepts and serves connections until the server ends.
  void AcceptAndServe();
  // Starts one more accepting thread (while there are fewer than kMaxThreads).
  void AddThread();
  void ServeConnection(platform::SocketHandle socket);

  // kMaxConnections serving and one more that accepts, to refuse what is too many.
  static constexpr std::size_t kMaxThreads = kMaxConnections + 1;

  Handler handler_;
  const platform::StopEvent& stop_;
  EventLog& log_;
  int idleTimeoutMs_;
  const HttpLimits limits_;
  platform::SocketHandle listener_ = platform::kNoSocket;
  std::atomic<std::size_t> accepting_{0};  // threads waiting for a connection
  std::atomic<std::size_t> serving_{0};    // connections being served
  ConnectionRoster served_;                // the same, to look at when the limit is reached
  std::mutex threadsMutex_;
  bool ending_ = false;  // under threadsMutex_
  std::vector<std::thread> threads_;  // last: they use everything above
};

}  // namespace gw::relay
