// Tests of the registry file on Linux: a file whose read fails, faked through the
// system-call table.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

TEST(RegistryFile, UnreadableFileReadsAsEmpty) {
  test_support::FakeMachine machine;
  machine.WriteRegistry("Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n");
  char buffer[16];
  unsigned size = sizeof buffer;
  ASSERT_TRUE(ReadRegistryValue(RegistryHive::LocalMachine, "K", "A", buffer, &size, nullptr));
  SystemCallOverride failRead(g_systemCalls.read, [](int, void*, size_t) -> ssize_t {
    errno = EIO;
    return -1;
  });
  size = sizeof buffer;
  EXPECT_FALSE(ReadRegistryValue(RegistryHive::LocalMachine, "K", "A", buffer, &size, nullptr));
  EXPECT_FALSE(RegistryKeyExists(RegistryHive::LocalMachine, "K"));
}

}  // namespace
}  // namespace gw::platform
