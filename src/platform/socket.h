// IPv4 TCP sockets: what the HTTP client and the test servers need of the OS.
// Handles (native_handle.h; kNoSocket = none) are owned by the caller; failures return -1 or
// false and leave the OS error for LastSocketError(). Sends never raise SIGPIPE: a peer
// that went away is an ordinary send failure. Interrupted calls are resumed.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Accepts one connection of a listening socket (call after WaitReadable says it is
// ready), or kNoSocket.
SocketHandle AcceptConnection(SocketHandle listener);

}  // namespace gw::platform
