// Tests of the facts about the program and the machine on Windows, with the system's
// answers faked through the Win32 call table.
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

// The names the fake GetComputerNameExW reports, by kind.
const wchar_t* g_netbiosName = L"";
const wchar_t* g_dnsName = L"";

// Follows the sizing protocol of GetComputerNameExW: *size arrives as the buffer's capacity in
// wide characters. If the name and its NUL do not fit, it answers the needed count with the NUL
// and fails with ERROR_MORE_DATA; otherwise it copies the NUL too and answers the length without
// it. For example, "GW01" with a capacity of 2 answers 5 and fails, and with a capacity of 5 it
// copies and answers 4.
BOOL WINAPI FakeComputerName(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) {
  // Every format other than the fully qualified DNS name gets the NetBIOS name.
  const wchar_t* name = format == ComputerNameDnsFullyQualified ? g_dnsName : g_netbiosName;
  const DWORD length = static_cast<DWORD>(std::wcslen(name));
  if (length + 1 > *size) {
    *size = length + 1;
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  std::wmemcpy(buffer, name, length + 1);
  *size = length;
  return TRUE;
}

TEST(Win32SystemInfo, ComputerNameIsTheNetbiosNameInUtf8) {
  SystemCallOverride names(g_systemCalls.GetComputerNameExW, &FakeComputerName);
  struct Case {
    const wchar_t* netbios;
    bool ok;
    const char* name;
  };
  // The last case has an empty name, which ComputerName must report as a failure; only the outcome
  // is checked there, not the text.
  for (const Case& c : std::vector<Case>{{L"GW01", true, "GW01"},
                                         {L"K\u00dcCHE", true, "K\xC3\x9C" "CHE"},
                                         {L"", false, ""}}) {
    g_netbiosName = c.netbios;
    std::string name;
    EXPECT_EQ(ComputerName(name), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(name, c.name);
    }
  }
}

TEST(Win32SystemInfo, FullyQualifiedNameIsTheDnsName) {
  SystemCallOverride names(g_systemCalls.GetComputerNameExW, &FakeComputerName);
  g_dnsName = L"gw01.corp.example.test";
  std::string name;
  ASSERT_TRUE(FullyQualifiedName(name));
  EXPECT_EQ(name, "gw01.corp.example.test");
  SystemCallOverride failing(g_systemCalls.GetComputerNameExW,
                             [](COMPUTER_NAME_FORMAT, LPWSTR, LPDWORD) -> BOOL {
                               SetLastError(ERROR_INVALID_PARAMETER);
                               return FALSE;
                             });
  // A failed lookup must leave the caller's string as it was.
  name = "unchanged";
  EXPECT_FALSE(FullyQualifiedName(name));
  EXPECT_EQ(name, "unchanged");
}

TEST(Win32SystemInfo, ExecutablePathMustFitTheBuffer) {
  SystemCallOverride module(g_systemCalls.GetModuleFileNameW,
                            [](HMODULE, LPWSTR buffer, DWORD) -> DWORD {
                              // Ignores the capacity it is given: it always writes 20 characters
                              // and a NUL and answers 20.
                              std::wmemcpy(buffer, L"C:\\gw\\gatewright.exe", 21);
                              return 20;
                            });
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  // The 20 characters and their NUL fit exactly in 21 bytes, and the backslashes come back as
  // forward slashes.
  ASSERT_TRUE(ExecutablePath(buffer, 21));
  EXPECT_STREQ(buffer, "C:/gw/gatewright.exe");
  std::memset(buffer, '#', sizeof buffer);
  // One byte short fails, and the buffer is left as an empty string rather than keeping the '#'
  // filling or a cut-off path.
  EXPECT_FALSE(ExecutablePath(buffer, 20));
  EXPECT_STREQ(buffer, "");
  SystemCallOverride failing(g_systemCalls.GetModuleFileNameW,
                             [](HMODULE, LPWSTR, DWORD) -> DWORD { return 0; });
  // A zero answer from GetModuleFileNameW counts as a failure.
  EXPECT_FALSE(ExecutablePath(buffer, sizeof buffer));
}

}  // namespace
}  // namespace gw::platform
