// Tests of the platform's sockets on Linux: a name the resolver does not know, faked
// through the system-call table.
#include "platform/socket.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gw::platform
