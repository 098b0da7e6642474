// Tests of the lock file on Windows across processes: another process's lock keeps this
// one waiting until it lets go, and a holder that ends without letting go (a crash)
// releases it, as the system drops the locks of a process that ends.
#include "platform/lock_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/path.h"
#include "platform/system_info.h"
#include "platform/win32/wide_text.h"
#include "support/fake_machine.h"

namespace gw::platform {
namespace {

// The helper program beside this test.
std::string HoldLockProgram() {
  char self[kPathSize * 4];
  EXPECT_TRUE(ExecutablePath(self, sizeof self));
  return std::filesystem::path(self).replace_filename("hold_lock.exe").string();
}

TEST(Win32LockFile, SerialisesProcessesAndAHolderThatDiesReleasesIt) {
  for (const bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "holder dies" : "holder releases");
    test_support::FakeMachine machine;
    const std::string path = machine.Path("process.lock");
    const std::string tag = std::to_string(GetCurrentProcessId()) + (dies ? "-dies" : "-lets-go");
    const std::string heldName = "Local\\gatewright-test-held-" + tag;
    const std::string goName = "Local\\gatewright-test-go-" + tag;
    const HANDLE held = CreateEventA(nullptr, TRUE, FALSE, heldName.c_str());
    const HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
    ASSERT_NE(held, nullptr);
    ASSERT_NE(go, nullptr);
    std::wstring commandLine = Wide("\"" + HoldLockProgram() + "\" \"" + path + "\" " + heldName +
                                    " " + goName + (dies ? " die" : " let-go"));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
    ASSERT_EQ(WaitForSingleObject(held, 30000), WAIT_OBJECT_0);

    LockFile lock;
    EXPECT_EQ(lock.Lock(path.c_str(), 50), LockWait::TimedOut);
    SetEvent(go);
    // A generous wait ends as soon as the child lets go or ends.
    EXPECT_EQ(lock.Lock(path.c_str(), 30000), LockWait::Acquired);
    lock.Unlock();
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeProcess(child.hProcess, &exitCode);
    EXPECT_EQ(exitCode, dies ? 3u : 0u);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(held);
    CloseHandle(go);
  }
}

}  // namespace
}  // namespace gw::platform
