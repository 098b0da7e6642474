// IPv4 TCP sockets on Windows (Winsock 2), with the last socket error kept per thread.
//
// Windows choices: WSAStartup for version 2.2 runs once, on the first call that needs it.
// Waits use WSAPoll, which reports a hang-up or an error of a socket whatever events are
// asked for, as poll does, in pieces of at most 50 ms. A socket this process shut down in
// both directions reads as ended and its wait ends at once, as on Linux. Winsock has no
// MSG_MORE: a send held back for the next one (SendFlush::WithNextSend) leaves at once,
// and TCP_NODELAY keeps it from waiting on an acknowledgement. Winsock raises no SIGPIPE
// and restarts nothing, so there is nothing to resume. Errors are Winsock's own codes
// (WSAECONNREFUSED 10061 ...), as the design's events show them.
#include "platform/socket.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

#include "platform/clock.h"
#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

thread_local int t_lastError = 0;

// The longest single wait: a socket shut down by another thread (an aborted session) is
// seen within it.
constexpr int kWaitSliceMs = 50;

// The sockets this process shut down in both directions and has not closed yet. Winsock
// (Wine's at least) reports nothing for them to a wait, where Linux reports the end of
// the stream: the layer does so itself, so that a wait of another thread ends.
class ShutDownSockets {
 public:
  void Add(SocketHandle socket) {
    const std::lock_guard<std::mutex> guard(mutex_);
    sockets_.insert(socket);
  }
  void Remove(SocketHandle socket) {
    const std::lock_guard<std::mutex> guard(mutex_);
    sockets_.erase(socket);
  }
  bool Contains(SocketHandle socket) {
    const std::lock_guard<std::mutex> guard(mutex_);
    return sockets_.contains(socket);
  }

 private:
  std::mutex mutex_;
  std::set<SocketHandle> sockets_;
};

ShutDownSockets& ShutDown() {
  static ShutDownSockets sockets;
  return sockets;
}

// Records WSAGetLastError for LastSocketError and passes the failed result on.
template <typename Result>
Result Failed(Result result) {
  t_lastError = WSAGetLastError();
  return result;
}

sockaddr_in MakeAddress(Ipv4Address address, unsigned short port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  socketAddress.sin_addr.s_addr = address;
  return socketAddress;
}

// 1 ready, 0 time over, -1 failure; with `stop`, kStopped once it has fired (looked at
// between the pieces of the wait).
constexpr int kStopped = 2;

int WaitFor(SocketHandle socket, short events, int milliseconds,
            const std::atomic<bool>* stop = nullptr) {
  if (socket == kNoSocket) {
    t_lastError = WSAENOTSOCK;
    return -1;
  }
  const std::uint64_t deadline = TickCountMs() + static_cast<std::uint64_t>(milliseconds);
  for (;;) {
    int slice = kWaitSliceMs;
    if (milliseconds >= 0) {
      const std::uint64_t now = TickCountMs();
      const std::uint64_t left = deadline > now ? deadline - now : 0;
      if (left < static_cast<std::uint64_t>(slice)) slice = static_cast<int>(left);
    }
    if (stop != nullptr && stop->load()) return kStopped;
    if (events != 0 && ShutDown().Contains(socket)) return 1;  // its end of stream
    WSAPOLLFD entry{static_cast<SOCKET>(socket), events, 0};
    const int ready = g_systemCalls.WSAPoll(&entry, 1, slice);
    if (ready < 0) return Failed(-1);
    if (ready > 0) return stop != nullptr && stop->load() ? kStopped : 1;
    if (milliseconds >= 0 && TickCountMs() >= deadline) return 0;
  }
}

struct AddressListFree {
  void operator()(addrinfo* list) const { g_systemCalls.freeaddrinfo(list); }
};

}  // namespace

bool StartSockets() {
  static const bool started = [] {
    WSADATA data{};
    return g_systemCalls.WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

int LastSocketError() { return t_lastError; }

Ipv4Address ParseDottedAddress(const char* text) {
  // A session parses its target's address at every start; mostly it is the plain form.
  Ipv4Address address = kAddressNone;
  if (text == nullptr || ParsePlainDotted(text, address)) return address;
  return inet_addr(text);
}

bool ResolveIpv4(const char* name, Ipv4Address& address) {
  if (!StartSockets()) return Failed(false);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = g_systemCalls.getaddrinfo(name, nullptr, &hints, &found);
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  if (rc != 0 || found == nullptr || found->ai_addr == nullptr) {
    t_lastError = rc != 0 ? rc : WSAHOST_NOT_FOUND;
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  return true;
}

SocketHandle OpenTcpSocket() {
  if (!StartSockets()) return Failed(kNoSocket);
  const SOCKET handle = g_systemCalls.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (handle == INVALID_SOCKET) return Failed(kNoSocket);
  // Not handed to the programs this process starts (the catalog's tools).
  g_systemCalls.SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
  return static_cast<SocketHandle>(handle);
}

bool ConnectIpv4(SocketHandle socket, Ipv4Address address, unsigned short port) {
  const sockaddr_in target = MakeAddress(address, port);
  if (g_systemCalls.connect(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(&target),
                            sizeof target) == 0) {
    return true;
  }
  return Failed(false);
}

void SetNoDelay(SocketHandle socket) {
  const BOOL on = TRUE;
  g_systemCalls.setsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY,
                           reinterpret_cast<const char*>(&on), sizeof on);
}

void SetLingerReset(SocketHandle socket) {
  const linger reset{1, 0};
  g_systemCalls.setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_LINGER,
                           reinterpret_cast<const char*>(&reset), sizeof reset);
}

// Winsock cannot shut a listener down (WSAENOTCONN) and an accept waiting on it would not
// notice; the layer marks it all the same, and its accepts end as on Linux.
void ShutdownBoth(SocketHandle socket) {
  if (g_systemCalls.shutdown(static_cast<SOCKET>(socket), SD_BOTH) == 0 ||
      WSAGetLastError() == WSAENOTCONN) {
    ShutDown().Add(socket);
  }
}

void ShutdownSending(SocketHandle socket) {
  g_systemCalls.shutdown(static_cast<SOCKET>(socket), SD_SEND);
}

void CloseSocketHandle(SocketHandle socket) {
  ShutDown().Remove(socket);
  g_systemCalls.closesocket(static_cast<SOCKET>(socket));
}

long SendSome(SocketHandle socket, const void* data, std::size_t length, SendFlush) {
  const int part = length > 0x40000000u ? 0x40000000 : static_cast<int>(length);
  const int sent =
      g_systemCalls.send(static_cast<SOCKET>(socket), static_cast<const char*>(data), part, 0);
  return sent == SOCKET_ERROR ? Failed(-1L) : static_cast<long>(sent);
}

namespace {

long Receive(SocketHandle socket, void* buffer, std::size_t size, int flags) {
  if (ShutDown().Contains(socket)) return 0;  // the end of stream, as Linux reads it
  const int part = size > 0x40000000u ? 0x40000000 : static_cast<int>(size);
  const int received =
      g_systemCalls.recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), part, flags);
  return received == SOCKET_ERROR ? Failed(-1L) : static_cast<long>(received);
}

}  // namespace

long ReceiveSome(SocketHandle socket, void* buffer, std::size_t size) {
  return Receive(socket, buffer, size, 0);
}

long PeekSome(SocketHandle socket, void* buffer, std::size_t size) {
  return Receive(socket, buffer, size, MSG_PEEK);
}

int WaitReadable(SocketHandle socket, int milliseconds) {
  return WaitFor(socket, POLLRDNORM, milliseconds);
}

int WaitTornDown(SocketHandle socket, int milliseconds) {
  // With no events asked for, WSAPoll reports only hang-ups and errors.
  return WaitFor(socket, 0, milliseconds);
}

bool LocalPort(SocketHandle socket, unsigned short& port) {
  sockaddr_in local{};
  int length = sizeof local;
  if (g_systemCalls.getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&local),
                                &length) != 0) {
    return Failed(false);
  }
  port = ntohs(local.sin_port);
  return true;
}

SocketHandle ListenOnLoopback(unsigned short& port) {
  const SocketHandle listener = OpenTcpSocket();
  if (listener == kNoSocket) return kNoSocket;
  const sockaddr_in loopback = MakeAddress(htonl(INADDR_LOOPBACK), 0);
  if (g_systemCalls.bind(static_cast<SOCKET>(listener),
                         reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0 ||
      g_systemCalls.listen(static_cast<SOCKET>(listener), SOMAXCONN) != 0 ||
      !LocalPort(listener, port)) {
    Failed(0);
    g_systemCalls.closesocket(static_cast<SOCKET>(listener));
    return kNoSocket;
  }
  return listener;
}

// The listener is left non-blocking: of threads that all saw a connection waiting, those
// that find it taken go back to waiting, where a shut-down listener is seen; the
// accepted socket (which takes the listener's mode) blocks again.
SocketHandle AcceptConnection(SocketHandle listener) {
  u_long on = 1;
  if (g_systemCalls.ioctlsocket(static_cast<SOCKET>(listener), FIONBIO, &on) != 0) {
    return Failed(kNoSocket);
  }
  for (;;) {
    if (ShutDown().Contains(listener)) {
      t_lastError = WSAEINVAL;
      return kNoSocket;
    }
    if (WaitFor(listener, POLLRDNORM, -1) < 0) return kNoSocket;
    if (ShutDown().Contains(listener)) continue;
    const SOCKET accepted = g_systemCalls.accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return Failed(kNoSocket);
    }
    u_long off = 0;
    g_systemCalls.ioctlsocket(accepted, FIONBIO, &off);
    g_systemCalls.SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT,
                                       0);
    return static_cast<SocketHandle>(accepted);
  }
}

AcceptFailure AcceptFailureOf(int error) {
  if (error == WSAEINVAL || error == WSAENOTSOCK || error == WSAEINTR) {
    return AcceptFailure::ListenerShut;
  }
  if (error == WSAEMFILE || error == WSAENOBUFS) return AcceptFailure::OutOfHandles;
  return AcceptFailure::Other;
}

SocketHandle ListenOnAddress(const char* host, const char* port, bool& resolved,
                             std::string& failure) {
  resolved = false;
  if (!StartSockets()) {
    Failed(0);
    failure = "Winsock error " + std::to_string(t_lastError);
    return kNoSocket;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = g_systemCalls.getaddrinfo(host, port, &hints, &found);
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  resolved = rc == 0;
  if (!resolved) {
    failure = gai_strerrorA(rc);
    return kNoSocket;
  }
  // Winsock's SO_REUSEADDR would let another socket take the port over; without it a
  // port is free again at once after its listener closed, as Linux's option makes it.
  failure = "no usable address";
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const SOCKET handle = g_systemCalls.socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (handle == INVALID_SOCKET) {
      failure = "Winsock error " + std::to_string(WSAGetLastError());
      continue;
    }
    g_systemCalls.SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    if (g_systemCalls.bind(handle, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0 &&
        g_systemCalls.listen(handle, SOMAXCONN) == 0) {
      return static_cast<SocketHandle>(handle);
    }
    failure = "Winsock error " + std::to_string(WSAGetLastError());
    g_systemCalls.closesocket(handle);
  }
  return kNoSocket;
}

std::string BoundAddress(SocketHandle socket) {
  sockaddr_storage local{};
  int length = sizeof local;
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (g_systemCalls.getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&local),
                                &length) != 0 ||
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
  int length = sizeof peer;
  if (g_systemCalls.getpeername(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&peer),
                                &length) != 0) {
    return Failed(false);
  }
  if (peer.ss_family == AF_INET) {
    port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
  } else if (peer.ss_family == AF_INET6) {
    port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
  } else {
    return false;
  }
  return true;
}

namespace {

// Winsock has no flag for one call that must not wait: the socket is non-blocking for
// that call only.
template <typename Call>
long WithoutWaiting(SocketHandle socket, Call call) {
  u_long on = 1;
  if (g_systemCalls.ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &on) != 0) {
    return Failed(-1L);
  }
  long result = call();
  const int error = t_lastError;
  u_long off = 0;
  g_systemCalls.ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &off);
  if (result < 0 && error == WSAEWOULDBLOCK) result = kWouldWait;
  return result;
}

}  // namespace

long ReceiveNow(SocketHandle socket, void* buffer, std::size_t size) {
  return WithoutWaiting(socket, [&] { return Receive(socket, buffer, size, 0); });
}

long SendNow(SocketHandle socket, const void* data, std::size_t length) {
  return WithoutWaiting(socket, [&] { return SendSome(socket, data, length); });
}

std::size_t CountHeldByPeers(const std::vector<SocketHandle>& sockets) {
  std::vector<WSAPOLLFD> entries;
  entries.reserve(sockets.size());
  for (const SocketHandle socket : sockets) {
    entries.push_back({static_cast<SOCKET>(socket), POLLRDNORM, 0});
  }
  if (entries.empty()) return 0;
  if (g_systemCalls.WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), 0) < 0) {
    return sockets.size();
  }
  // WSAPoll has no POLLRDHUP: a peer's close shows as a hang-up or (Wine) as the end of
  // the stream waiting to be read, which a look at the received bytes finds.
  const auto held = [](const WSAPOLLFD& entry) {
    if ((entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
    if ((entry.revents & POLLRDNORM) == 0) return true;
    char byte;
    return g_systemCalls.recv(entry.fd, &byte, 1, MSG_PEEK) > 0;
  };
  return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), held));
}

struct StopEvent::State {
  std::mutex mutex;
  std::condition_variable raised;
};

StopEvent::StopEvent() : state_(std::make_unique<State>()) {}

StopEvent::~StopEvent() = default;

bool StopEvent::Valid() const { return true; }

void StopEvent::Raise() {
  {
    const std::lock_guard<std::mutex> guard(state_->mutex);
    raised_.store(true);
  }
  state_->raised.notify_all();
}

bool StopEvent::WaitFor(int milliseconds) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  const auto fired = [this] { return raised_.load(); };
  if (milliseconds < 0) {
    state_->raised.wait(lock, fired);
    return true;
  }
  return state_->raised.wait_for(lock, std::chrono::milliseconds(milliseconds), fired);
}

WaitOutcome WaitSocketOrStop(SocketHandle socket, SocketDirection direction,
                             const StopEvent& stop, int milliseconds) {
  const short events = direction == SocketDirection::Receive ? POLLRDNORM : POLLWRNORM;
  switch (WaitFor(socket, events, milliseconds, &stop.raised_)) {
    case 1:
      return WaitOutcome::Ready;
    case 0:
      return WaitOutcome::TimeOver;
    case kStopped:
      return WaitOutcome::Stopped;
    default:
      return WaitOutcome::Failed;
  }
}

}  // namespace gw::platform
