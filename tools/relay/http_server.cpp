// The relay's HTTP/1.1 server: threads that accept and serve connections, keep-alive.
#include "http_server.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string NumericAddress(int fd) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      getnameinfo(reinterpret_cast<sockaddr*>(&local), length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return {};
  }
  const bool v6 = local.ss_family == AF_INET6;
  std::string address(v6 ? "[" : "");
  return address.append(host).append(v6 ? "]:" : ":").append(port);
}

HttpAnswer ClosingAnswer(int status, const std::string& message) {
  HttpAnswer answer = TextAnswer(status, "text/plain", message + "\n");
  answer.headers.push_back({"Connection", "close"});
  return answer;
}

}  // namespace

HttpServer::HttpServer(Handler handler, const StopSignal& stop, EventLog& log, int idleTimeoutMs)
    : handler_(std::move(handler)), stop_(stop), log_(log), idleTimeoutMs_(idleTimeoutMs) {}

HttpServer::~HttpServer() {
  // Threads waiting in accept wake with an error once the listening socket is shut;
  // threads serving a connection watch the stop signal.
  if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
    ending_ = true;  // no thread starts another from now on
  }
  for (std::thread& thread : threads) thread.join();
  if (listenFd_ >= 0) close(listenFd_);
}

bool HttpServer::Start(const std::string& address, std::string& boundAddress, std::string& error) {
  std::string host;
  std::string port;
  if (!SplitAddress(address, host, port)) {
    error = "listen address must be host:port with a port from 0 to 65535: " + address;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot resolve " + address + ": " + gai_strerror(rc);
    return false;
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);
  std::string failure = "no usable address";
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = std::strerror(errno);
      continue;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      listenFd_ = fd;
    } else {
      failure = std::strerror(errno);
      close(fd);
    }
  }
  if (listenFd_ < 0) {
    error = "cannot listen on " + address + ": " + failure;
    return false;
  }
  boundAddress = NumericAddress(listenFd_);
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
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    const std::size_t othersAccepting = accepting_.fetch_sub(1) - 1;
    if (stop_.Raised()) {
      if (fd >= 0) close(fd);
      return;
    }
    if (fd < 0) {
      if (errno == EINVAL) return;  // the listening socket was shut: the server ends
      // Out of descriptors the pending connection stays pending; give the others a moment
      // to close instead of spinning. Any other failure is the peer having given up.
      if ((errno == EMFILE || errno == ENFILE) && stop_.WaitFor(kRetryAfterShortageMs)) return;
      continue;
    }
    // Someone must go on accepting while this thread serves.
    if (othersAccepting == 0) AddThread();
    // Past the limit, connections whose clients have already reset or closed them do not
    // count: their threads, busy or not yet run, notice it later.
    if (serving_.fetch_add(1) >= kMaxConnections && served_.Held() >= kMaxConnections) {
      serving_.fetch_sub(1);
      HttpConnection refused(fd, stop_, idleTimeoutMs_);
      log_.Line("connection refused: too many connections");
      WriteAnswer(refused, ClosingAnswer(503, "too many connections"), Misbehaviour{});
      // The request may already be here: a plain close would reset the answer away.
      refused.CloseGracefully();
      continue;
    }
    ServeConnection(fd);
    serving_.fetch_sub(1);
  }
}

void HttpServer::ServeConnection(int socketFd) {
  HttpConnection connection(socketFd, stop_, idleTimeoutMs_, &served_);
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
