// IPv4 TCP sockets on Linux, with the last socket error kept per thread.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

thread_local int t_lastError = 0;

// Records errno for LastSocketError and passes the failed result on.
template <typename Result>
Result Failed(Result result) {
  t_lastError = errno;
  return result;
}

sockaddr_in MakeAddress(Ipv4Address address, unsigned short port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  socketAddress.sin_addr.s_addr = address;
  return socketAddress;
}

// poll on one descriptor, resumed after signals with the time that is left.
int WaitFor(SocketHandle socket, short events, int milliseconds) {
  // poll ignores a negative descriptor and would just wait out the time.
  if (socket < 0) {
    t_lastError = EBADF;
    return -1;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    pollfd entry{socket, events, 0};
    int timeout = milliseconds;
    if (milliseconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    const int ready = g_systemCalls.poll(&entry, 1, timeout);
    if (ready >= 0) return ready > 0 ? 1 : 0;
    if (errno != EINTR) return Failed(-1);
  }
}

struct AddressListFree {
  void operator()(addrinfo* list) const { g_systemCalls.freeaddrinfo(list); }
};

}  // namespace

bool StartSockets() { return true; }

int LastSocketError() { return t_lastError; }

Ipv4Address ParseDottedAddress(const char* text) {
  // A session parses its target's address at every start; mostly it is the plain form.
  Ipv4Address address = kAddressNone;
  if (text == nullptr || ParsePlainDotted(text, address)) return address;
  return inet_addr(text);
}

bool ResolveIpv4(const char* name, Ipv4Address& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = g_systemCalls.getaddrinfo(name, nullptr, &hints, &found);
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  if (rc != 0 || found == nullptr || found->ai_addr == nullptr) {
    t_lastError = rc == EAI_SYSTEM ? errno : rc;
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  return true;
}

SocketHandle OpenTcpSocket() {
  const int fd = g_systemCalls.socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? Failed(kNoSocket) : fd;
}

bool ConnectIpv4(SocketHandle socket, Ipv4Address address, unsigned short port) {
  const sockaddr_in target = MakeAddress(address, port);
  if (g_systemCalls.connect(socket, reinterpret_cast<const sockaddr*>(&target),
                            sizeof target) == 0) {
    return true;
  }
  if (errno != EINTR) return Failed(false);
  // An interrupted connect goes on in the background: wait for it and ask how it ended.
  if (WaitFor(socket, POLLOUT, -1) < 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  if (g_systemCalls.getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    return Failed(false);
  }
  if (error != 0) {
    t_lastError = error;
    return false;
  }
  return true;
}

void SetNoDelay(SocketHandle socket) {
  const int on = 1;
  g_systemCalls.setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void SetLingerReset(SocketHandle socket) {
  const linger reset{1, 0};
  g_systemCalls.setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

void ShutdownBoth(SocketHandle socket) { g_systemCalls.shutdown(socket, SHUT_RDWR); }

void ShutdownSending(SocketHandle socket) { g_systemCalls.shutdown(socket, SHUT_WR); }

void CloseSocketHandle(SocketHandle socket) { g_systemCalls.close(socket); }

long SendSome(SocketHandle socket, const void* data, std::size_t length, SendFlush flush) {
  const int flags = MSG_NOSIGNAL | (flush == SendFlush::WithNextSend ? MSG_MORE : 0);
  for (;;) {
    const ssize_t sent = g_systemCalls.send(socket, data, length, flags);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno != EINTR) return Failed(-1L);
  }
}

namespace {

long Receive(SocketHandle socket, void* buffer, std::size_t size, int flags) {
  for (;;) {
    const ssize_t received = g_systemCalls.recv(socket, buffer, size, flags);
    if (received >= 0) return static_cast<long>(received);
    if (errno != EINTR) return Failed(-1L);
  }
}

}  // namespace

long ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) {
  return Receive(socket, buffer, size, 0);
}

long PeekSome(SocketHandle socket, void* buffer, std::size_t size) {
  return Receive(socket, buffer, size, MSG_PEEK);
}

int WaitReadable(SocketHandle socket, int milliseconds) {
  return WaitFor(socket, POLLIN, milliseconds);
}

int WaitTornDown(SocketHandle socket, int milliseconds) {
  // With no events asked for, poll reports only hang-ups and errors.
  return WaitFor(socket, 0, milliseconds);
}

bool LocalPort(SocketHandle socket, unsigned short& port) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (g_systemCalls.getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return Failed(false);
  }
  port = ntohs(local.sin_port);
  return true;
}

SocketHandle ListenOnLoopback(unsigned short& port) {
  const SocketHandle listener = OpenTcpSocket();
  if (listener == kNoSocket) return kNoSocket;
  const sockaddr_in loopback = MakeAddress(htonl(INADDR_LOOPBACK), 0);
  if (g_systemCalls.bind(listener, reinterpret_cast<const sockaddr*>(&loopback),
                         sizeof loopback) != 0 ||
      g_systemCalls.listen(listener, SOMAXCONN) != 0 || !LocalPort(listener, port)) {
    Failed(0);
    g_systemCalls.close(listener);
    return kNoSocket;
  }
  return listener;
}

SocketHandle AcceptConnection(SocketHandle listener) {
  for (;;) {
    const int fd = g_systemCalls.accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != EINTR) return Failed(kNoSocket);
  }
}

}  // namespace gw::platform
