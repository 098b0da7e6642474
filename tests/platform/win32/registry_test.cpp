// Tests of the registry on Windows with a machine root: its registry file is read through
// the Win32 file calls, and a file whose read fails reads as empty.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/win32/system_calls.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

TEST(Win32RegistryFile, UnreadableFileReadsAsEmpty) {
  test_support::FakeMachine machine;
  machine.WriteRegistry("Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n");
  char buffer[16];
  unsigned size = sizeof buffer;
  ASSERT_TRUE(ReadRegistryValue(RegistryHive::LocalMachine, "K", "A", buffer, &size, nullptr));
  SystemCallOverride failRead(g_systemCalls.ReadFile,
                              [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
                                SetLastError(ERROR_CRC);
                                return FALSE;
                              });
  size = sizeof buffer;
  EXPECT_FALSE(ReadRegistryValue(RegistryHive::LocalMachine, "K", "A", buffer, &size, nullptr));
  EXPECT_FALSE(RegistryKeyExists(RegistryHive::LocalMachine, "K"));
}

}  // namespace
}  // namespace gw::platform
