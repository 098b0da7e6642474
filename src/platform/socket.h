// TCP sockets: what the HTTP client, the test servers and the stand-in relay need of the
// OS (IPv4, except that a server may listen on any address its host name gives).
// Handles (native_handle.h; kNoSocket = none) are owned by the caller; failures return -1 or
// false and leave the OS error for LastSocketError(). Sends never raise SIGPIPE: a peer
// that went away is an ordinary send failure. Interrupted calls are resumed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/native_handle.h"

namespace gw::platform {

// An IPv4 address in network byte order, as inet_addr gives it.
using Ipv4Address = std::uint32_t;
inline constexpr Ipv4Address kAddressNone = 0xFFFFFFFFu;

// Makes sockets usable for the process; true when they are. Linux: nothing to start.
// Windows: WSAStartup for Winsock 2.2, once per process (never balanced by a clean-up,
// as the process's sockets live until it ends); the layer's own calls start it too.
bool StartSockets();

// The OS error of this thread's last failed socket call.
int LastSocketError();

// inet_addr semantics: the dotted forms a, a.b, a.b.c and a.b.c.d (decimal, octal with a
// leading 0, hex with 0x) in network order; kAddressNone when the text is not one of
// them (so "255.255.255.255" also gives kAddressNone).
Ipv4Address ParseDottedAddress(const char* text);

// The common form "a.b.c.d" (four decimal numbers up to 255, none with a leading 0, and
// nothing after them) into `address` as ParseDottedAddress gives it, without the C
// library's general parse, which ParseDottedAddress leaves to the other forms; false
// for any other text.
bool ParsePlainDotted(const char* text, Ipv4Address& address);

// The dotted form of `address` ("a.b.c.d") into `out`, which holds at least 16 bytes.
void FormatDottedAddress(Ipv4Address address, char* out);

// The first IPv4 address of a host name. False when the name does not resolve.
bool ResolveIpv4(const char* name, Ipv4Address& address);

// A new IPv4 stream socket, or kNoSocket.
SocketHandle OpenTcpSocket();

// Connects to address:port (port in host order). Blocks until the OS decides.
bool ConnectIpv4(SocketHandle socket, Ipv4Address address, unsigned short port);

// Sends without coalescing small segments (TCP_NODELAY). Failure is harmless and ignored.
void SetNoDelay(SocketHandle socket);

// Makes the next close reset the connection at once (SO_LINGER on, time 0).
void SetLingerReset(SocketHandle socket);

// shutdown of both directions; the result is ignored.
void ShutdownBoth(SocketHandle socket);

// Ends the sending direction only (the peer reads end of stream); the result is ignored.
void ShutdownSending(SocketHandle socket);

// Releases the descriptor; the result is ignored.
void CloseSocketHandle(SocketHandle socket);

// Whether the bytes of a send may leave at once or wait for the next send.
enum class SendFlush { Now, WithNextSend };

// One send of up to `length` bytes: the count sent, or -1 on failure. WithNextSend holds
// the bytes back until a send with Now follows (MSG_MORE), so that both leave together.
long SendSome(SocketHandle socket, const void* data, std::size_t length,
              SendFlush flush = SendFlush::Now);

// One receive of up to `size` bytes: the count, 0 when the peer closed, -1 on failure.
long ReceiveSome(SocketHandle socket, void* buffer, std::size_t size);

// One look at up to `size` received bytes without taking them (MSG_PEEK): the next
// receive hands out the same bytes. The count, 0 when the peer closed, -1 on failure.
long PeekSome(SocketHandle socket, void* buffer, std::size_t size);

// Waits until the socket is readable (data or end of stream) for at most `milliseconds`
// (negative: no limit): 1 readable, 0 time over, -1 failure.
int WaitReadable(SocketHandle socket, int milliseconds);

// Waits at most `milliseconds` until the connection is torn down: poll reports a hang-up
// or an error, which, while this side has not ended its sending, only a reset by the
// peer (or a failure) causes; an orderly end by the peer alone does not. 1 torn down,
// 0 time over, -1 failure.
int WaitTornDown(SocketHandle socket, int milliseconds);

// The local port (host order) the socket is bound to; false on failure.
bool LocalPort(SocketHandle socket, unsigned short& port);

// A socket listening on 127.0.0.1 at a free port, which `port` receives (host order),
// or kNoSocket.
SocketHandle ListenOnLoopback(unsigned short& port);

// Accepts one connection of a listening socket, waiting for one, or kNoSocket. A listener
// shut down by ShutdownBoth (from another thread too) ends the wait with a failure that
// AcceptFailureOf calls ListenerShut.
SocketHandle AcceptConnection(SocketHandle listener);

// Why AcceptConnection failed, from LastSocketError().
enum class AcceptFailure { ListenerShut, OutOfHandles, Other };
AcceptFailure AcceptFailureOf(int error);

// --- Servers (the stand-in relay) ----------------------------------------------------

// Listens on `host` (a name, an IPv4 or an IPv6 address) at `port` (decimal text; "0"
// picks a free port) on the first of the host's addresses that takes it. kNoSocket on
// failure, with `resolved` telling whether the host resolved and `failure` why it failed,
// in the system's words. A port is free again at once after its listener closed: on Linux
// through SO_REUSEADDR; Windows frees it so without that option, which there would let
// another socket take a port in use. Windows: a failure reads "Winsock error N".
SocketHandle ListenOnAddress(const char* host, const char* port, bool& resolved,
                             std::string& failure);

// The numeric "host:port" ("[v6]:port") the socket is bound to; empty on failure.
std::string BoundAddress(SocketHandle socket);

// The peer's port (host order) of a connected socket; false on failure.
bool PeerPort(SocketHandle socket, unsigned short& port);

// What ReceiveNow and SendNow return when they could not move a byte without waiting.
inline constexpr long kWouldWait = -2;

// One receive of what has arrived, never waiting: the count, 0 when the peer closed,
// kWouldWait when nothing is there, -1 on failure. Windows has no flag for that: the
// socket is non-blocking for the call alone (as for SendNow).
long ReceiveNow(SocketHandle socket, void* buffer, std::size_t size);

// One send of what the socket's buffer takes now, never waiting: the count, kWouldWait
// when it takes nothing, -1 on failure.
long SendNow(SocketHandle socket, const void* data, std::size_t length);

// Of the connected sockets, how many their peers still hold: neither reset nor closed
// (a look without waiting). All of them when the look fails.
std::size_t CountHeldByPeers(const std::vector<SocketHandle>& sockets);

enum class SocketDirection { Receive, Send };
enum class WaitOutcome { Ready, TimeOver, Stopped, Failed };
class StopEvent;

// Waits up to `milliseconds` (negative: without limit) until the socket can receive
// (data, its end or an error) or send, or `stop` fires; a fired event wins. Linux: one
// poll of both. Windows: the socket's waits in pieces of at most 50 ms, with a look at
// the event between them.
WaitOutcome WaitSocketOrStop(SocketHandle socket, SocketDirection direction,
                             const StopEvent& stop, int milliseconds);

// A one-shot "stop now" event that waits on sockets watch together with the socket, so
// that one Raise wakes every thread of a server at once.
class StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  // False when the system could not make the event.
  bool Valid() const;
  // Fires the event; later calls do nothing.
  void Raise();
  // True once the event has fired; a look without a system call.
  bool Raised() const { return raised_.load(); }
  // Waits up to `milliseconds` (negative: without limit); true when the event fired.
  bool WaitFor(int milliseconds) const;

 private:
  friend WaitOutcome WaitSocketOrStop(SocketHandle, SocketDirection, const StopEvent&, int);
  // The system's half. Linux: a pipe whose write end Raise closes, so that its read end
  // turns readable for every waiter. Windows: a condition that WaitFor waits on.
  struct State;
  std::atomic<bool> raised_{false};
  std::unique_ptr<State> state_;
};

}  // namespace gw::platform
