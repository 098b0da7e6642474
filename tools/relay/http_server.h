// A small HTTP/1.1 server: one thread per connection (at most kMaxConnections at once),
// requests read with limits, keep-alive between requests, idle connections closed.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "event_log.h"
#include "http_connection.h"
#include "http_message.h"
#include "misbehaviour.h"
#include "stop_signal.h"
#include "thread_group.h"

class HttpServer {
 public:
  using Handler = std::function<AfterAnswer(HttpConnection&, const HttpRequest&)>;
  static constexpr std::size_t kMaxConnections = 64;

  HttpServer(Handler handler, const StopSignal& stop, EventLog& log, int idleTimeoutMs);
  // Waits for the accept loop and every connection; they end once stop is raised.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on "host:port" ("[v6]:port" too; port 0 picks a free one) and starts
  // accepting. boundAddress receives the numeric "host:port" actually listened on.
  bool Start(const std::string& address, std::string& boundAddress, std::string& error);

 private:
  void AcceptLoop();
  void ServeConnection(int socketFd);

  Handler handler_;
  const StopSignal& stop_;
  EventLog& log_;
  int idleTimeoutMs_;
  const HttpLimits limits_;
  int listenFd_ = -1;
  std::thread acceptThread_;
  ThreadGroup connections_;  // last: its threads use everything above
};
