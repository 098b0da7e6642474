// Tests of the platform's sockets on Windows: a name the resolver does not know, faked
// through the Win32 call table, reports Winsock's own error.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

TEST(Win32Resolve, UnresolvedNameIsFalseWithItsError) {
  SystemCallOverride unknown(g_systemCalls.getaddrinfo,
                             [](PCSTR, PCSTR, const ADDRINFOA*, PADDRINFOA* found) -> INT {
                               *found = nullptr;
                               return WSAHOST_NOT_FOUND;
                             });
  Ipv4Address address = 42;
  EXPECT_FALSE(ResolveIpv4("core.example.test", address));
  EXPECT_EQ(address, 42u);
  EXPECT_EQ(LastSocketError(), WSAHOST_NOT_FOUND);
}

}  // namespace
}  // namespace gw::platform
