// The relay's HTTP/1.1 server: threads that accept and serve connections, keep-alive.
#include "http_server.h"

#include <system_error>

namespace gw::relay {

namespace {

constexpr int kRetryAfterShortageMs = 100;

// The resolver takes any number as a service and the port then wraps around silently,
// so the port is checked here: digits only, 0 to 65535.
bool SplitAddress(const std::string& address, std::string& host, std::string& port) {
  std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  host = address.substr(0, colon);
  port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return !host.empty() && !port.empty() && port.size() <= 5 &&
         port.find_first_not_of("0123456789") == std::string::npos && std::stoi(port) <= 65535;
}

HttpAnswer ClosingAnswer(int status, const std::string& message) {
  HttpAnswer answer = TextAnswer(status, "text/plain", message + "\n");
  answer.headers.push_back({"Connection", "close"});
  return answer;
}

}  // namespace

HttpServer::HttpServer(Handler handler, const platform::StopEvent& stop, EventLog& log, int idleTimeoutMs)
    : handler_(std::move(handler)), stop_(stop), log_(log), idleTimeoutMs_(idleTimeoutMs) {}

HttpServer::~HttpServer() {
  // Threads waiting in accept wake with an error once the listening socket is shut;
  // threads serving a connection watch the stop signal.
  if (listener_ != platform::kNoSocket) platform::ShutdownBoth(listener_);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
    ending_ = true;  // no thread starts another from now on
  }
  for (std::thread& thread : threads) thread.join();
  if (listener_ != platform::kNoSocket) platform::CloseSocketHandle(listener_);
}

bool HttpServer::Start(const std::string& address, std::string& boundAddress, std::string& error) {
  std::string host;
  std::string port;
  if (!SplitAddress(address, host, port)) {
    error = "listen address must be host:port with a port from 0 to 65535: " + address;
    return false;
  }
  bool resolved = false;
  std::string failure;
  listener_ = platform::ListenOnAddress(host.c_str(), port.c_str(), resolved, failure);
  if (listener_ == platform::kNoSocket) {
    error = (resolved ? "cannot listen on " : "cannot resolve ") + address + ": " + failure;
    return false;
  }
  boundAddress = platform::BoundAddress(listener_);
  AddThread();
  return true;
}

void HttpServer::AddThread() {
  std::lock_guard lock(threadsMutex_);
  if (ending_ || threads_.size() >= kMaxThreads) return;
  try {
    threads_.emplace_back(&HttpServer::AcceptAndServe, this);
  } catch (const std::system_error&) {
    log_.Line("cannot start a connection thread");
  }
}

void HttpServer::AcceptAndServe() {
  for (;;) {
    accepting_.fetch_add(1);
    const platform::SocketHandle socket = platform::AcceptConnection(listener_);
    const std::size_t othersAccepting = accepting_.fetch_sub(1) - 1;
    if (stop_.Raised()) {
      if (socket != platform::kNoSocket) platform::CloseSocketHandle(socket);
      return;
    }
    if (socket == platform::kNoSocket) {
      const platform::AcceptFailure failure =
          platform::AcceptFailureOf(platform::LastSocketError());
      // The listening socket was shut: the server ends.
      if (failure == platform::AcceptFailure::ListenerShut) return;
      // Out of descriptors the pending connection stays pending; give the others a moment
      // to close instead of spinning. Any other failure is the peer having given up.
      if (failure == platform::AcceptFailure::OutOfHandles &&
          stop_.WaitFor(kRetryAfterShortageMs)) {
        return;
      }
      continue;
    }
    // Someone must go on accepting while this thread serves.
    if (othersAccepting == 0) AddThread();
    // Past the limit, connections whose clients have already reset or closed them do not
    // count: their threads, busy or not yet run, notice it later.
    if (serving_.fetch_add(1) >= kMaxConnections && served_.Held() >= kMaxConnections) {
      serving_.fetch_sub(1);
      HttpConnection refused(socket, stop_, idleTimeoutMs_);
      log_.Line("connection refused: too many connections");
      WriteAnswer(refused, ClosingAnswer(503, "too many connections"), Misbehaviour{});
      // The request may already be here: a plain close would reset the answer away.
      refused.CloseGracefully();
      continue;
    }
    ServeConnection(socket);
    serving_.fetch_sub(1);
  }
}

void HttpServer::ServeConnection(platform::SocketHandle socket) {
  HttpConnection connection(socket, stop_, idleTimeoutMs_, &served_);
  for (;;) {
    HttpRequest request;
    ReadResult read = ReadRequest(connection, limits_, request);
    if (read.io != IoResult::Ok) return;
    if (read.error) {
      log_.Line("bad request (" + read.error->message + "): " + Printable(request.requestLine));
      WriteAnswer(connection, ClosingAnswer(read.error->status, read.error->message),
                  Misbehaviour{});
      connection.CloseGracefully();
      return;
    }
    if (handler_(connection, request) == AfterAnswer::Close) return;
  }
}

}  // namespace gw::relay
