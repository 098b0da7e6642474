// Tests of the platform's TCP sockets and the last socket error, on every system (each
// names its errors in its own numbers); a failed name lookup is faked in
// socket_linux_test.cpp.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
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
