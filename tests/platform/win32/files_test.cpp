// Tests of file and folder operations on Windows, where its rules are not Linux's: names
// match patterns without regard to letter case and "*.*" matches every name, times have
// 100-ns units, the permissions copied are the access list; and failures of the system's
// calls, faked through the Win32 call table.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;

std::vector<std::string> SortedNames(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Win32ListFolder, PatternsFollowTheSystemsRules) {
  FakeMachine machine;
  for (const char* name : {"a.0", "B.0", "ab.10", "c.00", "cert.PEM", "x"}) {
    machine.WriteFile(std::string("certs/") + name, "data");
  }
  machine.MakeFolder("certs/sub.0");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"*.0", {"B.0", "a.0", "sub.0"}},
      {"?.0", {"B.0", "a.0"}},
      {"A*", {"a.0", "ab.10"}},  // letter case does not count
      {"*.pem", {"cert.PEM"}},
      {"*.*", {"B.0", "a.0", "ab.10", "c.00", "cert.PEM", "sub.0", "x"}},  // "x" too
      {"x?", {}},
      {"nothing*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(machine.Path("certs").c_str(), c.pattern, entries));
    EXPECT_EQ(SortedNames(entries), c.names);
  }
}

TEST(Win32ListFolder, AFailedListingGivesFalseAndNoEntries) {
  FakeMachine machine;
  machine.WriteFile("d/a", "x");
  machine.WriteFile("d/b", "x");
  std::vector<FolderEntry> entries;
  SystemCallOverride broken(g_systemCalls.FindNextFileW, [](HANDLE, LPWIN32_FIND_DATAW) -> BOOL {
    SetLastError(ERROR_NETNAME_DELETED);
    return FALSE;
  });
  EXPECT_FALSE(ListFolder(machine.Path("d").c_str(), "*", entries));
  EXPECT_TRUE(entries.empty());
}

TEST(Win32Files, WriteTimesInWholeHundredsOfNanoseconds) {
  FakeMachine machine;
  machine.WriteFile("d/f", "x");
  const std::string path = machine.Path("d/f");
  struct Case {
    std::int64_t set;
    std::int64_t read;  // rounded down to the system's unit
  };
  for (const Case& c : {Case{1700000000123456789LL, 1700000000123456700LL}, Case{1, 0},
                        Case{0, 0}, Case{-1500000001LL, -1500000100LL}}) {
    SCOPED_TRACE(c.set);
    ASSERT_TRUE(SetLastWriteTime(path.c_str(), c.set));
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(machine.Path("d").c_str(), "f", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].lastWriteTime, c.read);
  }
  EXPECT_FALSE(SetLastWriteTime(machine.Path("none").c_str(), 1));
}

// A file to copy from and one to copy to.
class Win32CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.WriteFile("from", "data");
    from_ = File::Open(machine_.Path("from").c_str(), FileMode::Read);
    to_ = File::Open(machine_.Path("to").c_str(), FileMode::CreateOrTruncate);
    ASSERT_NE(from_, nullptr);
    ASSERT_NE(to_, nullptr);
  }

  FakeMachine machine_;
  std::unique_ptr<File> from_;
  std::unique_ptr<File> to_;
};

// The access list each SetSecurityInfo gave, as SDDL text, and whether it was protected.
std::vector<std::string> g_setAccess;

DWORD WINAPI RecordSetSecurity(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION what, PSID, PSID,
                               PACL dacl, PACL) {
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
  if ((what & PROTECTED_DACL_SECURITY_INFORMATION) != 0) {
    SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
  wchar_t* text = nullptr;
  std::string sddl = "?";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(&descriptor, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    sddl = Narrow(text);
    LocalFree(text);
  }
  g_setAccess.push_back(sddl);
  return ERROR_SUCCESS;
}

// The source's access list as the system holds it (Wine keeps of one only what a Linux
// mode says, so the list is given to the source's handle by a faked read).
TEST_F(Win32CopyTest, CopiedPermissionsAreTheSourcesAccessList) {
  SystemCallOverride read(
      g_systemCalls.GetSecurityInfo,
      [](HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL* dacl, PACL*,
         PSECURITY_DESCRIPTOR* descriptor) -> DWORD {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", SDDL_REVISION_1, descriptor, nullptr)) {
          return GetLastError();
        }
        BOOL present = FALSE, defaulted = FALSE;
        GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
        return ERROR_SUCCESS;
      });
  SystemCallOverride set(g_systemCalls.SetSecurityInfo, &RecordSetSecurity);
  g_setAccess.clear();
  ASSERT_TRUE(from_->CopyPermissionsTo(*to_));
  EXPECT_EQ(g_setAccess, (std::vector<std::string>{"D:P(A;;FA;;;BA)(A;;FA;;;SY)"}));
}

TEST_F(Win32CopyTest, FailedWritesAndClosesAreFalseWithTheirError) {
  {
    SystemCallOverride full(g_systemCalls.WriteFile,
                            [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
                              SetLastError(ERROR_DISK_FULL);
                              return FALSE;
                            });
    EXPECT_FALSE(from_->CopyContentsTo(*to_));
    EXPECT_EQ(LastFileError(), ENOSPC);
  }
  SystemCallOverride lateFailure(g_systemCalls.CloseHandle, [](HANDLE handle) -> BOOL {
    ::CloseHandle(handle);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  });
  EXPECT_FALSE(to_->Close());
  EXPECT_EQ(LastFileError(), EACCES);
}

}  // namespace
}  // namespace gw::platform
