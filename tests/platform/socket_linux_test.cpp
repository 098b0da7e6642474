// Tests of the platform's sockets on Linux: a name the resolver does not know, faked
// through the system-call table, and the plain dotted form against the C library's
// inet_addr.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/unix/system_calls.h"

namespace gw::platform {
namespace {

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

}  // namespace
}  // namespace gw::platform
