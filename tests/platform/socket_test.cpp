// Tests of the platform's TCP sockets and the last socket error.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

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
    const Ipv4Address expected = c.hostOrder == kAddressNone ? kAddressNone : htonl(c.hostOrder);
    EXPECT_EQ(ParseDottedAddress(c.text), expected);
  }
  EXPECT_EQ(ParseDottedAddress(nullptr), kAddressNone);
}

// The plain form is parsed without the C library; every text gives what inet_addr gives,
// whichever way it goes.
TEST(DottedAddress, PlainFormAgreesWithInetAddr) {
  struct Case {
    const char* text;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1", true},        {"0.0.0.0", true},          {"255.255.255.254", true},
      {"255.255.255.255", true},  {"9.99.199.250", true},     {"01.2.3.4", false},
      {"1.2.3.04", false},        {"1.2.3.0400", false},      {"256.1.1.1", false},
      {"1.2.3.1000", false},      {"1.2.3.4 ", false},        {"1.2.3.4x", false},
      {"1.2.3", false},           {"1..2.3", false},          {".1.2.3", false},
      {"1.2.3.", false},          {"1.2.3.4.5", false},       {"0x1.2.3.4", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ipv4Address plain = 0;
    EXPECT_EQ(ParsePlainDotted(c.text, plain), c.plain);
    if (c.plain) EXPECT_EQ(plain, inet_addr(c.text));
    EXPECT_EQ(ParseDottedAddress(c.text), inet_addr(c.text));
  }
}

TEST(DottedAddress, FormatsNetworkOrder) {
  for (const char* text : {"127.0.0.1", "0.0.0.0", "192.168.200.1", "255.255.255.254"}) {
    SCOPED_TRACE(text);
    char out[16];
    FormatDottedAddress(ParseDottedAddress(text), out);
    EXPECT_STREQ(out, text);
  }
}

TEST(Resolve, UnresolvedNameIsFalseWithItsError) {
  SystemCallOverride unknown(
      g_systemCalls.getaddrinfo,
      [](const char*, const char*, const struct addrinfo*, struct addrinfo** found) {
        *found = nullptr;
        return EAI_NONAME;
      });
  Ipv4Address address = 42;
  EXPECT_FALSE(ResolveIpv4("core.example.test", address));
  EXPECT_EQ(address, 42u);
  EXPECT_EQ(LastSocketError(), EAI_NONAME);
}

TEST(Resolve, DottedNameResolvesToItself) {
  Ipv4Address address = 0;
  ASSERT_TRUE(ResolveIpv4("127.0.0.1", address));
  EXPECT_EQ(address, htonl(0x7F000001u));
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
  SetLingerReset(server_);
  CloseServer();
  ASSERT_EQ(WaitReadable(client_, -1), 1);
  char buffer[4];
  EXPECT_EQ(ReceiveSome(client_, buffer, sizeof buffer), -1);
  EXPECT_EQ(LastSocketError(), ECONNRESET);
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
  EXPECT_EQ(LastSocketError(), EPIPE);
}

TEST(Sockets, RefusedConnectionIsFalseWithItsError) {
  unsigned short port = 0;
  const SocketHandle listener = ListenOnLoopback(port);
  ASSERT_NE(listener, kNoSocket);
  CloseSocketHandle(listener);  // nobody listens on that port any more
  const SocketHandle client = OpenTcpSocket();
  ASSERT_NE(client, kNoSocket);
  EXPECT_FALSE(ConnectIpv4(client, ParseDottedAddress("127.0.0.1"), port));
  EXPECT_EQ(LastSocketError(), ECONNREFUSED);
  CloseSocketHandle(client);
}

TEST(Sockets, NoSocketIsAFailureNotAWait) {
  EXPECT_EQ(WaitReadable(kNoSocket, 60000), -1);
  EXPECT_EQ(LastSocketError(), EBADF);
}

}  // namespace
}  // namespace gw::platform
