// IPv4 TCP sockets on Linux, with the last socket error kept per thread.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

// The errno of this thread's last failed socket call, read by LastSocketError; ResolveIpv4 may
// store a getaddrinfo code here instead.
thread_local int t_lastError = 0;

// Records errno for LastSocketError and passes the failed result on.
template <typename Result>
Result Failed(Result result) {
  // Copies errno at once, before another call can overwrite it; callers wrap the value they
  // return, as in Failed(-1L).
  t_lastError = errno;
  return result;
}

// The port is converted to network order, but the address is stored as given, so it must already
// be in network order, as inet_addr and htonl(INADDR_LOOPBACK) give it.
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
  // The deadline is fixed once, so a retry after a signal waits only what is left: with 1000 ms
  // and a signal after 300 ms, poll is called again with about 700.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    pollfd entry{socket, events, 0};
    // A negative time is passed on unchanged, so poll waits with no limit.
    int timeout = milliseconds;
    if (milliseconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      // A deadline already past becomes 0, one last check that does not block.
      timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    const int ready = g_systemCalls.poll(&entry, 1, timeout);
    // Any reported event, hang-ups and errors included, counts as ready.
    if (ready >= 0) return ready > 0 ? 1 : 0;
    if (errno != EINTR) return Failed(-1);
  }
}

// Deleter for the getaddrinfo list, so the list is freed on every return path.
struct AddressListFree {
  void operator()(addrinfo* list) const { g_systemCalls.freeaddrinfo(list); }
};

}  // namespace

// Nothing needs setting up before sockets are used; this always succeeds.
bool StartSockets() { return true; }

int LastSocketError() { return t_lastError; }

Ipv4Address ParseDottedAddress(const char* text) {
  // A session parses its target's address at every start; mostly it is the plain form.
  Ipv4Address address = kAddressNone;
  // Null text gives kAddressNone; text the plain parser rejects goes to inet_addr.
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
    // With EAI_SYSTEM the reason is in errno; any other code is stored as it stands.
    t_lastError = rc == EAI_SYSTEM ? errno : rc;
    return false;
  }
  // Only the first address found is used.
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
  // SO_ERROR holds the outcome of the background connect; a nonzero value becomes the last error.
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
  // Linger on with a zero time: closing drops unsent data and resets the connection instead of
  // ending it normally.
  const linger reset{1, 0};
  g_systemCalls.setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

void ShutdownBoth(SocketHandle socket) { g_systemCalls.shutdown(socket, SHUT_RDWR); }

void ShutdownSending(SocketHandle socket) { g_systemCalls.shutdown(socket, SHUT_WR); }

void CloseSocketHandle(SocketHandle socket) { g_systemCalls.close(socket); }

long SendSome(SocketHandle socket, const void* data, std::size_t length, SendFlush flush) {
  // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error rather than a SIGPIPE;
  // MSG_MORE lets the kernel hold the data back so it can go out with the next send.
  const int flags = MSG_NOSIGNAL | (flush == SendFlush::WithNextSend ? MSG_MORE : 0);
  for (;;) {
    const ssize_t sent = g_systemCalls.send(socket, data, length, flags);
    // May send fewer bytes than asked; the caller sends the rest.
    if (sent >= 0) return static_cast<long>(sent);
    if (errno != EINTR) return Failed(-1L);
  }
}

namespace {

long Receive(SocketHandle socket, void* buffer, std::size_t size, int flags) {
  for (;;) {
    const ssize_t received = g_systemCalls.recv(socket, buffer, size, flags);
    // Zero means the peer has closed its side; signals are retried.
    if (received >= 0) return static_cast<long>(received);
    if (errno != EINTR) return Failed(-1L);
  }
}

}  // namespace

long ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) {
  return Receive(socket, buffer, size, 0);
}

long PeekSome(SocketHandle socket, void* buffer, std::size_t size) {
  // MSG_PEEK leaves the data queued, so the next receive returns it again.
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
  // The port is returned in host order.
  port = ntohs(local.sin_port);
  return true;
}

SocketHandle ListenOnLoopback(unsigned short& port) {
  const SocketHandle listener = OpenTcpSocket();
  if (listener == kNoSocket) return kNoSocket;
  // Port 0 lets the kernel choose one, which LocalPort then reports.
  const sockaddr_in loopback = MakeAddress(htonl(INADDR_LOOPBACK), 0);
  if (g_systemCalls.bind(listener, reinterpret_cast<const sockaddr*>(&loopback),
                         sizeof loopback) != 0 ||
      g_systemCalls.listen(listener, SOMAXCONN) != 0 || !LocalPort(listener, port)) {
    // Records the failed step's errno before close can change it.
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

AcceptFailure AcceptFailureOf(int error) {
  // accept on a listener shut down by shutdown gives EINVAL.
  if (error == EINVAL) return AcceptFailure::ListenerShut;
  // EMFILE is the process limit on descriptors, ENFILE the system limit.
  if (error == EMFILE || error == ENFILE) return AcceptFailure::OutOfHandles;
  return AcceptFailure::Other;
}

SocketHandle ListenOnAddress(const char* host, const char* port, bool& resolved,
                             std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_PASSIVE makes a null host mean every local address; AI_NUMERICSERV takes the port only as a
  // number.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = g_systemCalls.getaddrinfo(host, port, &hints, &found);
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  resolved = rc == 0;
  if (!resolved) {
    failure = gai_strerror(rc);
    return kNoSocket;
  }
  // From here on, failure holds the reason for the last address tried; this text remains only if
  // the list has no entries.
  failure = "no usable address";
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = g_systemCalls.socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      failure = std::strerror(errno);
      continue;
    }
    const int on = 1;
    // SO_REUSEADDR allows binding a port whose earlier connections still linger; a failure here is
    // ignored.
    g_systemCalls.setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (g_systemCalls.bind(fd, a->ai_addr, a->ai_addrlen) == 0 &&
        g_systemCalls.listen(fd, SOMAXCONN) == 0) {
      // The first address that both binds and listens wins, and the rest are not tried.
      return fd;
    }
    failure = std::strerror(errno);
    g_systemCalls.close(fd);
  }
  return kNoSocket;
}

std::string BoundAddress(SocketHandle socket) {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (g_systemCalls.getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      g_systemCalls.getnameinfo(reinterpret_cast<sockaddr*>(&local), length, host, sizeof host,
                                port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return {};
  }
  const bool v6 = local.ss_family == AF_INET6;
  std::string address(v6 ? "[" : "");
  return address.append(host).append(v6 ? "]:" : ":").append(port);
}

bool PeerPort(SocketHandle socket, unsigned short& port) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (g_systemCalls.getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return Failed(false);
  }
  if (peer.ss_family == AF_INET) {
    port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
  } else {
    // Any other family fails without recording an error.
    return false;
  }
  return true;
}

long ReceiveNow(SocketHandle socket, void* buffer, std::size_t size) {
  const long received = Receive(socket, buffer, size, MSG_DONTWAIT);
  // No data yet gives kWouldWait, so it is kept apart from 0, which means the peer closed.
  return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldWait : received;
}

long SendNow(SocketHandle socket, const void* data, std::size_t length) {
  for (;;) {
    const ssize_t sent = g_systemCalls.send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kWouldWait;
    if (errno != EINTR) return Failed(-1L);
  }
}

std::size_t CountHeldByPeers(const std::vector<SocketHandle>& sockets) {
  std::vector<pollfd> entries;
  entries.reserve(sockets.size());
  for (const SocketHandle socket : sockets) entries.push_back({socket, POLLRDHUP, 0});
  // The poll only looks and never waits; if it fails, every socket is counted as held.
  if (g_systemCalls.poll(entries.data(), entries.size(), 0) < 0) return sockets.size();
  const auto held = [](const pollfd& entry) {
    // POLLRDHUP marks a peer that shut its sending side; a socket counts as held while none of the
    // three flags is set.
    return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
  };
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), held));
}

struct StopEvent::State {
  int readFd = -1;
  // Atomic because Raise may run on several threads: exchange hands the descriptor to only one of
  // them, so it is closed only once.
  std::atomic<int> writeFd{-1};
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {
  int fds[2];
  // If the pipe cannot be made, both ends stay -1 and Valid reports false.
  if (g_systemCalls.pipe2(fds, O_CLOEXEC) == 0) {
    state_->readFd = fds[0];
    state_->writeFd = fds[1];
  }
}

StopEvent::~StopEvent() {
  if (state_->readFd >= 0) g_systemCalls.close(state_->readFd);
  // Closes the write end too, unless Raise already did.
  Raise();
}

bool StopEvent::Valid() const { return state_->readFd >= 0; }

// Closing the write end makes the read end readable (end of file) for every poller, for good.
void StopEvent::Raise() {
  raised_.store(true);
  const int fd = state_->writeFd.exchange(-1);
  if (fd >= 0) g_systemCalls.close(fd);
}

bool StopEvent::WaitFor(int milliseconds) const {
  // An event without a pipe counts as raised at once.
  if (state_->readFd < 0) return true;
  pollfd entry{state_->readFd, POLLIN, 0};
  for (;;) {
    const int ready = g_systemCalls.poll(&entry, 1, milliseconds);
    if (ready >= 0) return ready > 0;
    // Errors other than a signal also count as raised, so a waiter is not held.
    if (errno != EINTR) return true;
  }
}

WaitOutcome WaitSocketOrStop(SocketHandle socket, SocketDirection direction,
                             const StopEvent& stop, int milliseconds) {
  const short events = direction == SocketDirection::Receive ? POLLIN : POLLOUT;
  // The second entry is the stop pipe's read end, which becomes readable once Raise closes the
  // write end.
  pollfd entries[2] = {{socket, events, 0}, {stop.state_->readFd, POLLIN, 0}};
  for (;;) {
    const int ready = g_systemCalls.poll(entries, 2, milliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Failed(WaitOutcome::Failed);
    }
    if (ready == 0) return WaitOutcome::TimeOver;
    // When the socket and the stop are both ready, the stop is reported.
    return entries[1].revents != 0 ? WaitOutcome::Stopped : WaitOutcome::Ready;
  }
}

}  // namespace gw::platform
