// Tests of the platform's TCP sockets and the last socket error, on every system (each
// names its errors in its own numbers); a failed name lookup is faked in
// socket_linux_test.cpp.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/this_system.h"

namespace gw::platform {
namespace {

using test_support::SystemSocketError;
using test_support::SocketFailure;

// An address given in host order, in the network order (most significant byte first in
// memory) that the layer's addresses have.
Ipv4Address NetworkOrder(std::uint32_t hostOrder) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(hostOrder >> 24),
                                  static_cast<unsigned char>(hostOrder >> 16),
                                  static_cast<unsigned char>(hostOrder >> 8),
                                  static_cast<unsigned char>(hostOrder)};
  Ipv4Address address = 0;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

TEST(DottedAddress, ParsesTheFormsOfInetAddr) {
  struct Case {
    const char* text;
    Ipv4Address hostOrder;  // kAddressNone: refused
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", 0x7F000001u},
      {"10.1.2.3", 0x0A010203u},
      {"10.1.2", 0x0A010002u},       // the last part fills 16 bits
      {"10.1", 0x0A000001u},         // and 24 bits
      {"167772161", 0x0A000001u},    // one part: all 32 bits
      {"0x7f.0.0.1", 0x7F000001u},   // hexadecimal part
      {"010.0.0.1", 0x08000001u},    // octal part
      {"255.255.255.255", kAddressNone},
      {"256.1.1.1", kAddressNone},
      {"1.2.3.4.5", kAddressNone},
      {"core.example.test", kAddressNone},
      {"", kAddressNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Ipv4Address expected = c.hostOrder == kAddressNone ? kAddressNone : NetworkOrder(c.hostOrder);
    EXPECT_EQ(ParseDottedAddress(c.text), expected);
  }
  EXPECT_EQ(ParseDottedAddress(nullptr), kAddressNone);
}

TEST(DottedAddress, FormatsNetworkOrder) {
  for (const char* text : {"127.0.0.1", "0.0.0.0", "192.168.200.1", "255.255.255.254"}) {
    SCOPED_TRACE(text);
    char out[16];
    FormatDottedAddress(ParseDottedAddress(text), out);
    EXPECT_STREQ(out, text);
  }
}

TEST(Resolve, DottedNameResolvesToItself) {
  Ipv4Address address = 0;
  ASSERT_TRUE(ResolveIpv4("127.0.0.1", address));
  EXPECT_EQ(address, NetworkOrder(0x7F000001u));
}

// A connected pair over the loopback: `client` connected to `server`.
class LoopbackPair : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = ListenOnLoopback(port_);
    ASSERT_NE(listener_, kNoSocket);
    ASSERT_NE(port_, 0);
    client_ = OpenTcpSocket();
    ASSERT_NE(client_, kNoSocket);
    ASSERT_TRUE(ConnectIpv4(client_, ParseDottedAddress("127.0.0.1"), port_));
    ASSERT_EQ(WaitReadable(listener_, -1), 1);
    server_ = AcceptConnection(listener_);
    ASSERT_NE(server_, kNoSocket);
  }
  void TearDown() override {
    for (SocketHandle socket : {client_, server_, listener_}) {
      if (socket != kNoSocket) CloseSocketHandle(socket);
    }
  }
  void CloseServer() {
    CloseSocketHandle(server_);
    server_ = kNoSocket;
  }

  unsigned short port_ = 0;
  SocketHandle listener_ = kNoSocket;
  SocketHandle client_ = kNoSocket;
  SocketHandle server_ = kNoSocket;
};

TEST_F(LoopbackPair, BytesGoBothWaysAndEndOfStreamReadsZero) {
  SetNoDelay(client_);
  EXPECT_EQ(WaitReadable(server_, 0), 0);  // nothing sent yet
  ASSERT_EQ(SendSome(client_, "ping", 4), 4);
  ASSERT_EQ(WaitReadable(server_, -1), 1);
  char buffer[16];
  ASSERT_EQ(ReceiveSome(server_, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  ShutdownSending(server_);
  ASSERT_EQ(WaitReadable(client_, -1), 1);
  EXPECT_EQ(ReceiveSome(client_, buffer, sizeof buffer), 0);
  // The client's direction stays open after the server ended its own.
  ASSERT_EQ(SendSome(client_, "more", 4), 4);
  ASSERT_EQ(ReceiveSome(server_, buffer, sizeof buffer), 4);
}

TEST_F(LoopbackPair, LocalPortIsThePortBoundTo) {
  unsigned short serverPort = 0, clientPort = 0;
  ASSERT_TRUE(LocalPort(server_, serverPort));
  EXPECT_EQ(serverPort, port_);
  ASSERT_TRUE(LocalPort(client_, clientPort));
  EXPECT_NE(clientPort, 0);
  EXPECT_NE(clientPort, port_);
  EXPECT_FALSE(LocalPort(kNoSocket, clientPort));
}

TEST_F(LoopbackPair, ResetCloseFailsThePeersReceive) {
  if (test_support::RunsUnderWine()) {
    GTEST_SKIP() << "Wine ends the peer's receive as an orderly end (0), where Windows and "
                    "Linux report the reset";
  }
  SetLingerReset(server_);
  CloseServer();
  ASSERT_EQ(WaitReadable(client_, -1), 1);
  char buffer[4];
  EXPECT_EQ(ReceiveSome(client_, buffer, sizeof buffer), -1);
  EXPECT_EQ(LastSocketError(), SystemSocketError(SocketFailure::Reset));
}

TEST_F(LoopbackPair, SendingToAGonePeerFailsWithoutASignal) {
  SetLingerReset(server_);
  CloseServer();
  ASSERT_EQ(WaitReadable(client_, -1), 1);
  // The first send reports the reset; the later ones find the connection gone (EPIPE),
  // which without MSG_NOSIGNAL would end this process with SIGPIPE.
  long sent = 0;
  for (int i = 0; i < 3; ++i) sent = SendSome(client_, "x", 1);
  EXPECT_EQ(sent, -1);
  EXPECT_EQ(LastSocketError(), SystemSocketError(SocketFailure::SendToGone));
}

TEST_F(LoopbackPair, PeerPortIsTheOtherSidesLocalPort) {
  unsigned short clientPort = 0, peerOfServer = 0, peerOfClient = 0;
  ASSERT_TRUE(LocalPort(client_, clientPort));
  ASSERT_TRUE(PeerPort(server_, peerOfServer));
  ASSERT_TRUE(PeerPort(client_, peerOfClient));
  EXPECT_EQ(peerOfServer, clientPort);
  EXPECT_EQ(peerOfClient, port_);
  EXPECT_FALSE(PeerPort(listener_, peerOfClient));  // a listener has no peer
}

// Neither call waits; afterwards the socket's ordinary calls wait again as before.
TEST_F(LoopbackPair, ReceiveNowAndSendNowNeverWait) {
  char buffer[16];
  EXPECT_EQ(ReceiveNow(server_, buffer, sizeof buffer), kWouldWait);
  ASSERT_EQ(SendSome(client_, "ping", 4), 4);
  ASSERT_EQ(WaitReadable(server_, -1), 1);
  ASSERT_EQ(ReceiveNow(server_, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  // The client reads nothing, so the buffers fill up and a send takes nothing.
  const std::string chunk(65536, 'x');
  long sent = 0;
  std::size_t total = 0;
  for (int i = 0; i < 100000 && (sent = SendNow(server_, chunk.data(), chunk.size())) > 0; ++i) {
    total += static_cast<std::size_t>(sent);
  }
  EXPECT_EQ(sent, kWouldWait);
  EXPECT_GT(total, 0u);

  // A receive of the client waits for the bytes and takes them all.
  std::vector<char> all(total);
  for (std::size_t got = 0; got < total;) {
    const long n = ReceiveSome(client_, all.data() + got, total - got);
    ASSERT_GT(n, 0);
    got += static_cast<std::size_t>(n);
  }
  ShutdownSending(client_);
  ASSERT_EQ(WaitReadable(server_, -1), 1);
  EXPECT_EQ(ReceiveNow(server_, buffer, sizeof buffer), 0);
}

TEST_F(LoopbackPair, WaitSocketOrStopEndsAtTheSocketTheEventOrTheTime) {
  StopEvent stop;
  ASSERT_TRUE(stop.Valid());
  EXPECT_EQ(WaitSocketOrStop(server_, SocketDirection::Receive, stop, 0), WaitOutcome::TimeOver);
  EXPECT_EQ(WaitSocketOrStop(server_, SocketDirection::Send, stop, -1), WaitOutcome::Ready);
  ASSERT_EQ(SendSome(client_, "ping", 4), 4);
  EXPECT_EQ(WaitSocketOrStop(server_, SocketDirection::Receive, stop, -1), WaitOutcome::Ready);

  // Raised by another thread, the event ends a wait without limit on a silent socket.
  WaitOutcome outcome = WaitOutcome::Failed;
  std::thread waiter([&] {
    outcome = WaitSocketOrStop(client_, SocketDirection::Receive, stop, -1);
  });
  stop.Raise();
  waiter.join();
  EXPECT_EQ(outcome, WaitOutcome::Stopped);
  // A fired event wins over a ready socket.
  EXPECT_EQ(WaitSocketOrStop(server_, SocketDirection::Receive, stop, -1), WaitOutcome::Stopped);
}

TEST_F(LoopbackPair, CountHeldByPeersLeavesOutClosedConnections) {
  EXPECT_EQ(CountHeldByPeers({server_}), 1u);
  ASSERT_EQ(SendSome(client_, "ping", 4), 4);
  ASSERT_EQ(WaitReadable(server_, -1), 1);
  EXPECT_EQ(CountHeldByPeers({server_}), 1u);  // unread bytes are no close
  char buffer[4];
  ASSERT_EQ(ReceiveSome(server_, buffer, sizeof buffer), 4);
  CloseSocketHandle(client_);
  client_ = kNoSocket;
  ASSERT_EQ(WaitReadable(server_, -1), 1);
  EXPECT_EQ(CountHeldByPeers({server_}), 0u);
}

TEST(StopEvent, WaitForEndsOnceRaisedAndTimesOutBefore) {
  StopEvent stop;
  EXPECT_FALSE(stop.Raised());
  EXPECT_FALSE(stop.WaitFor(0));
  EXPECT_FALSE(stop.WaitFor(20));
  std::thread raiser([&] { stop.Raise(); });
  EXPECT_TRUE(stop.WaitFor(-1));
  raiser.join();
  EXPECT_TRUE(stop.Raised());
  stop.Raise();  // a second time does nothing
  EXPECT_TRUE(stop.WaitFor(0));
}

TEST(Sockets, ListenOnAddressSaysWhereItListensOrWhyNot) {
  bool resolved = false;
  std::string failure;
  const SocketHandle listener = ListenOnAddress("127.0.0.1", "0", resolved, failure);
  ASSERT_NE(listener, kNoSocket) << failure;
  const std::string bound = BoundAddress(listener);
  unsigned short port = 0;
  ASSERT_TRUE(LocalPort(listener, port));
  EXPECT_NE(port, 0);
  EXPECT_EQ(bound, "127.0.0.1:" + std::to_string(port));

  const SocketHandle client = OpenTcpSocket();
  EXPECT_TRUE(ConnectIpv4(client, ParseDottedAddress("127.0.0.1"), port));
  CloseSocketHandle(client);

  // The port is taken.
  EXPECT_EQ(ListenOnAddress("127.0.0.1", std::to_string(port).c_str(), resolved, failure),
            kNoSocket);
  EXPECT_TRUE(resolved);
  EXPECT_FALSE(failure.empty());
  CloseSocketHandle(listener);

  EXPECT_EQ(ListenOnAddress("no-such-host.invalid", "0", resolved, failure), kNoSocket);
  EXPECT_FALSE(resolved);
  EXPECT_FALSE(failure.empty());
}

// A server ends its accepting threads by shutting its listener down.
TEST(Sockets, ShuttingAListenerDownEndsTheAcceptWaitingOnIt) {
  unsigned short port = 0;
  const SocketHandle listener = ListenOnLoopback(port);
  ASSERT_NE(listener, kNoSocket);
  SocketHandle accepted = 0;
  AcceptFailure failure = AcceptFailure::Other;
  std::thread acceptor([&] {
    accepted = AcceptConnection(listener);
    failure = AcceptFailureOf(LastSocketError());
  });
  ShutdownBoth(listener);
  acceptor.join();
  EXPECT_EQ(accepted, kNoSocket);
  EXPECT_EQ(failure, AcceptFailure::ListenerShut);
  CloseSocketHandle(listener);
}

TEST(Sockets, RefusedConnectionIsFalseWithItsError) {
  unsigned short port = 0;
  const SocketHandle listener = ListenOnLoopback(port);
  ASSERT_NE(listener, kNoSocket);
  CloseSocketHandle(listener);  // nobody listens on that port any more
  const SocketHandle client = OpenTcpSocket();
  ASSERT_NE(client, kNoSocket);
  EXPECT_FALSE(ConnectIpv4(client, ParseDottedAddress("127.0.0.1"), port));
  EXPECT_EQ(LastSocketError(), SystemSocketError(SocketFailure::Refused));
  CloseSocketHandle(client);
}

TEST(Sockets, NoSocketIsAFailureNotAWait) {
  EXPECT_EQ(WaitReadable(kNoSocket, 60000), -1);
  EXPECT_EQ(LastSocketError(), SystemSocketError(SocketFailure::NoSocket));
}

}  // namespace
}  // namespace gw::platform
