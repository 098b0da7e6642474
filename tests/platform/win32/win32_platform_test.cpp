// Tests of the Windows half of the platform layer, where Windows does what Linux does
// not: the real registry, access lists for secrets, share modes, byte-range locks, the
// command line of a started program, and failures injected through the Win32 call table.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/lock_file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/socket.h"
#include "platform/system_info.h"
#include "platform/terminal.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"

namespace gw::platform {
namespace {

using test_support::FakeMachine;
using test_support::ScopedEnvironment;

// A key of the real registry below HKEY_CURRENT_USER, removed again by the test.
class ScratchKey {
 public:
  // The key is named after the process id, so test processes running at the same time use
  // different keys.
  ScratchKey() : path_("Software\\Gatewright tests\\" + std::to_string(GetCurrentProcessId())) {
    // A failed creation is only an EXPECT, so key_ can stay null, and every later Set then fails
    // its ASSERT.
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  // The handle is closed first, and then the whole tree is deleted, with every value Set put in
  // it.
  ~ScratchKey() {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(path_).c_str());
  }
  // size is in bytes and includes any terminating NULs for the string types.
  void Set(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(size)),
              ERROR_SUCCESS);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  HKEY key_ = nullptr;
};

TEST(Win32Registry, TextsOfTheRealRegistryComeBackAsUtf8WithTheirSizes) {
  // With GATEWRIGHT_SYSROOT unset, reads go to the real registry; the next test shows a
  // FakeMachine answering instead.
  const ScopedEnvironment realMachine("GATEWRIGHT_SYSROOT", nullptr);
  ScratchKey key;
  const wchar_t greeting[] = L"Gr\u00fc\u00dfe";  // 6 UTF-16 units and a NUL
  // sizeof greeting is 14 bytes: seven UTF-16 units with the NUL.
  key.Set(L"Greeting", REG_SZ, greeting, sizeof greeting);
  const wchar_t list[] = L"a\0bc\0";
  key.Set(L"List", REG_MULTI_SZ, list, sizeof list);
  const DWORD number = 0x2a;
  key.Set(L"Number", REG_DWORD, &number, sizeof number);

  char buffer[32] = {};
  unsigned size = sizeof buffer;
  RegistryType type = RegistryType::None;
  // The value was set as "Greeting" and is read as "greeting": registry value names are not
  // case-sensitive.
  ASSERT_TRUE(ReadRegistryValue(RegistryHive::CurrentUser, key.Path().c_str(), "greeting", buffer,
                                &size, &type));
  // ü and ß each become two UTF-8 bytes, so the five letters take 7 bytes and the NUL makes 8, and
  // the size that comes back counts that NUL.
  EXPECT_EQ(std::string(buffer, size), std::string("Gr\xC3\xBC\xC3\x9F"
                                                   "e",
                                                   7) +
                                           '\0');
  EXPECT_EQ(type, RegistryType::String);

  // The UTF-8 text and its NUL take 8 bytes: 7 are too few, and nothing is written.
  char tight[7] = {'-', '-', '-', '-', '-', '-', '-'};
  size = sizeof tight;
  EXPECT_FALSE(ReadRegistryValue(RegistryHive::CurrentUser, key.Path().c_str(), "Greeting", tight,
                                 &size, nullptr));
  // The first byte still holds '-', so a failed read writes nothing into the buffer; the type
  // pointer may be null.
  EXPECT_EQ(tight[0], '-');

  size = sizeof buffer;
  ASSERT_TRUE(ReadRegistryValue(RegistryHive::CurrentUser, key.Path().c_str(), "List", buffer,
                                &size, &type));
  // The literal's own NUL makes the stored list "a\0bc\0\0", 12 bytes, and it comes back as 6
  // UTF-8 bytes that end in the double NUL.
  EXPECT_EQ(std::string(buffer, size), std::string("a\0bc\0\0", 6));
  EXPECT_EQ(type, RegistryType::MultiString);

  size = sizeof buffer;
  ASSERT_TRUE(ReadRegistryValue(RegistryHive::CurrentUser, key.Path().c_str(), "Number", buffer,
                                &size, &type));
  // A DWORD comes back as its 4 raw bytes, least significant first, so buffer[0] holds 0x2a.
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer[0], 0x2a);
  EXPECT_EQ(type, RegistryType::Dword);

  EXPECT_TRUE(RegistryKeyExists(RegistryHive::CurrentUser, key.Path().c_str()));
  // A subkey that does not exist is false, and so is a missing value of a key that does exist.
  EXPECT_FALSE(RegistryKeyExists(RegistryHive::CurrentUser, (key.Path() + "\\missing").c_str()));
  EXPECT_FALSE(ReadRegistryValue(RegistryHive::CurrentUser, key.Path().c_str(), "missing", buffer,
                                 &size, nullptr));
}

TEST(Win32Registry, AMachineRootBringsItsOwnRegistryFile) {
  ScratchKey key;
  const wchar_t real[] = L"real";
  key.Set(L"Value", REG_SZ, real, sizeof real);
  // The real key holds "real"; once a FakeMachine's .reg text names the same key, the read answers
  // "fake" from that text.
  FakeMachine machine;
  machine.WriteRegistry("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" +
                        key.Path() + "]\n\"Value\"=\"fake\"\n");
  char buffer[16] = {};
  unsigned size = sizeof buffer;
  ASSERT_TRUE(ReadRegistryValue(RegistryHive::CurrentUser, key.Path().c_str(), "Value", buffer,
                                &size, nullptr));
  EXPECT_STREQ(buffer, "fake");
}

// The access list each file creation asks for, as SDDL ("" for the folder's inherited
// rules). Wine keeps of an access list only what a Linux file mode can say, so what the
// layer asks for is checked, not what the file reads back.
std::vector<std::string> g_requestedAccess;

// Passes every call through to the real CreateFileW, so files are really made, but records the
// requested DACL only for creating dispositions, so plain opens of existing files add nothing.
HANDLE WINAPI CreateRecordingAccess(LPCWSTR path, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                    HANDLE model) {
  std::string sddl;
  wchar_t* text = nullptr;
  // Without security attributes or without a descriptor, an empty string is recorded, which stands
  // for the folder's inherited rules.
  if (security != nullptr && security->lpSecurityDescriptor != nullptr &&
      ConvertSecurityDescriptorToStringSecurityDescriptorW(
          security->lpSecurityDescriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
          nullptr)) {
    sddl = Narrow(text);
    LocalFree(text);
  }
  if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) {
    g_requestedAccess.push_back(sddl);
  }
  return ::CreateFileW(path, access, share, security, disposition, flags, model);
}

TEST(Win32Files, SecretsAreMadeForAdministratorsAndSystemOnly) {
  FakeMachine machine;
  const SystemCallOverride recording(g_systemCalls.CreateFileW, &CreateRecordingAccess);
  // Protected (nothing inherited): full control for Administrators and SYSTEM alone.
  const std::string secret = "D:P(A;;FA;;;BA)(A;;FA;;;SY)";
  const std::string key = machine.Path("broker.key");

  g_requestedAccess.clear();
  ASSERT_NE(File::Open(key.c_str(), FileMode::CreateOwnerOnly), nullptr);
  ASSERT_NE(File::Open(machine.Path("gatewright.log").c_str(), FileMode::Append), nullptr);
  // The strings are compared exactly, so the order of the ACEs matters; the log's Append open
  // counts as a creation without a descriptor.
  EXPECT_EQ(g_requestedAccess, (std::vector<std::string>{secret, ""}));
  // A second creation finds the file there.
  EXPECT_EQ(File::Open(key.c_str(), FileMode::CreateOwnerOnly), nullptr);
  // CreateOwnerOnly never opens an existing file, and its failure reads as EEXIST.
  EXPECT_EQ(LastFileError(), EEXIST);

  // A new file made whole: mode 0600 on Linux is the same list here, 0644 inherits.
  g_requestedAccess.clear();
  std::unique_ptr<PendingFile> pendingKey = PendingFile::Create(key.c_str(), 0600);
  std::unique_ptr<PendingFile> request =
      PendingFile::Create(machine.Path("broker.csr").c_str(), 0644);
  ASSERT_NE(pendingKey, nullptr);
  ASSERT_NE(request, nullptr);
  // The two creations are recorded in call order: the 0600 key first, then the 0644 request.
  EXPECT_EQ(g_requestedAccess, (std::vector<std::string>{secret, ""}));
  ASSERT_TRUE(pendingKey->Write("key"));
  EXPECT_TRUE(pendingKey->Commit());
  // After Commit, the key's path holds the written bytes in place of the empty file made above.
  EXPECT_EQ(machine.ReadFile("broker.key"), "key");
}

TEST(Win32Files, AWriterHoldsTheFileBusyUntilItLetsGo) {
  FakeMachine machine;
  const std::string path = machine.Path("12345.diag");
  EXPECT_FALSE(IsFileBusy(path.c_str()));  // nothing there
  {
    const std::unique_ptr<FileWriterLock> writer = FileWriterLock::Acquire(path.c_str());
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(IsFileBusy(path.c_str()));
    // While the first writer holds the lock, a second Acquire on the same path gets null.
    EXPECT_EQ(FileWriterLock::Acquire(path.c_str()), nullptr);
    // Readers are not kept out.
    std::string content;
    EXPECT_TRUE(ReadWholeFile(path.c_str(), 1024, content));
  }
  // The writer was released at the end of the block, so the path is no longer busy.
  EXPECT_FALSE(IsFileBusy(path.c_str()));
  EXPECT_FALSE(IsFileBusy(machine.Path("tmp").c_str()));  // a folder is never busy
}

TEST(Win32Files, AFailedAppendLeavesNoneOfItsBytes) {
  FakeMachine machine;
  const std::string path = machine.Path("trace.log");
  const std::unique_ptr<File> log = File::Open(path.c_str(), FileMode::Append);
  ASSERT_NE(log, nullptr);
  ASSERT_TRUE(log->Write("first line\n"));
  {
    // The disk fills half way through the next line.
    const SystemCallOverride full(
        g_systemCalls.WriteFile,
        [](HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED) -> BOOL {
          ::WriteFile(file, bytes, count / 2, written, nullptr);
          SetLastError(ERROR_DISK_FULL);
          return FALSE;
        });
    EXPECT_FALSE(log->Write("second line\n"));
    // ERROR_DISK_FULL is reported in errno terms as ENOSPC.
    EXPECT_EQ(LastFileError(), ENOSPC);
  }
  // 11 is the length of "first line\n": the 6 bytes written before the failure were taken back out
  // of the file.
  EXPECT_EQ(log->Size(), 11);
  ASSERT_TRUE(log->Write("third line\n"));
  ASSERT_TRUE(log->Close());
  EXPECT_EQ(machine.ReadFile("trace.log"), "first line\nthird line\n");
}

TEST(Win32Files, ARefusedReplacementKeepsBothFiles) {
  FakeMachine machine;
  machine.WriteFile("old", "old");
  machine.WriteFile("new", "new");
  // Refuses every move, so the replacement can never take place.
  const SystemCallOverride refused(g_systemCalls.MoveFileExW, [](LPCWSTR, LPCWSTR, DWORD) -> BOOL {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  });
  EXPECT_FALSE(MoveFileReplacing(machine.Path("new").c_str(), machine.Path("old").c_str()));
  // ERROR_ACCESS_DENIED is reported as EACCES, and both files keep their contents.
  EXPECT_EQ(LastFileError(), EACCES);
  EXPECT_EQ(machine.ReadFile("old"), "old");
  EXPECT_EQ(machine.ReadFile("new"), "new");
}

// A device in a new file's place (NUL in any folder, \\.\NUL) is refused before any
// temporary is made beside it, as Linux refuses one: its attributes do not show it.
TEST(Win32Files, ADeviceInANewFilesPlaceIsRefused) {
  FakeMachine machine;
  // Both spellings are refused: the device path written with forward slashes, and a NUL name
  // inside an ordinary folder.
  for (const std::string& device : {std::string("//./NUL"), machine.Path("NUL")}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(PendingFile::Create(device.c_str(), 0600), nullptr);
    EXPECT_EQ(LastFileError(), EINVAL);
  }
}

// The trace log's rotation gives its owner-only copy the log's access list, which needs
// WRITE_DAC on the copy's handle.
TEST(Win32Files, ANewOwnerOnlyFileTakesAnotherFilesAccessList) {
  FakeMachine machine;
  machine.WriteFile("trace.log", "lines\n");
  const std::unique_ptr<File> log =
      OpenRegularFile(machine.Path("trace.log").c_str(), FileMode::Update);
  const std::unique_ptr<File> copy =
      OpenRegularFile(machine.Path("trace.old.partial").c_str(), FileMode::CreateOwnerOnly);
  ASSERT_NE(log, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(log->CopyContentsTo(*copy));
  // On failure, the streamed LastFileError shows why the list could not be copied.
  EXPECT_TRUE(log->CopyPermissionsTo(*copy)) << LastFileError();
  ASSERT_TRUE(copy->Close());
  EXPECT_EQ(machine.ReadFile("trace.old.partial"), "lines\n");
}

TEST(Win32LockFile, ASecondHolderWaitsItsTimeAndThenGetsTheFreedLock) {
  FakeMachine machine;
  const std::string path = machine.Path("trace.lock");
  LockFile first;
  // The first lock is taken with no one else holding it, so it comes back Acquired at once.
  ASSERT_EQ(first.Lock(path.c_str(), 1000), LockWait::Acquired);
  LockWait second = LockWait::Failed;
  std::thread other([&] {
    LockFile lock;
    const auto start = std::chrono::steady_clock::now();
    // The second holder waits 100 ms; the check below allows a 10 ms margin under that, since a
    // timed-out wait should last about its full time.
    second = lock.Lock(path.c_str(), 100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    // The lock is let go only in the case where it was wrongly acquired, so the next steps are not
    // left blocked.
    if (second == LockWait::Acquired) lock.Unlock();
  });
  other.join();
  EXPECT_EQ(second, LockWait::TimedOut);
  first.Unlock();
  LockFile third;
  // Once the first holder has unlocked, a new holder gets the lock within its 100 ms.
  EXPECT_EQ(third.Lock(path.c_str(), 100), LockWait::Acquired);
  third.Unlock();
}

TEST(Win32Sockets, AShutdownFromAnotherThreadWakesABlockedWait) {
  unsigned short port = 0;
  // port goes in as 0 and comes back as the port the listener got, which the connect then uses.
  const SocketHandle listener = ListenOnLoopback(port);
  ASSERT_NE(listener, kNoSocket);
  const SocketHandle client = OpenTcpSocket();
  ASSERT_TRUE(ConnectIpv4(client, ParseDottedAddress("127.0.0.1"), port));
  // The listener turns readable when the connection is waiting to be accepted; the result 1 means
  // ready.
  ASSERT_EQ(WaitReadable(listener, 5000), 1);
  const SocketHandle server = AcceptConnection(listener);
  ASSERT_NE(server, kNoSocket);
  // -2 marks that the waiter has not yet stored a result.
  int woke = -2;
  // A timeout of -1 waits without any limit, so only the shutdown can end this wait.
  std::thread waiter([&] { woke = WaitReadable(client, -1); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it block
  ShutdownBoth(client);
  waiter.join();
  // After the shutdown, the socket counts as readable.
  EXPECT_EQ(woke, 1);
  char byte = 0;
  // A receive after the shutdown returns no data: either 0 or an error.
  EXPECT_LE(ReceiveSome(client, &byte, 1), 0);
  CloseSocketHandle(client);
  CloseSocketHandle(server);
  CloseSocketHandle(listener);
}

TEST(Win32Sockets, ARefusedConnectionSaysWhyInWinsockWords) {
  unsigned short port = 0;
  const SocketHandle listener = ListenOnLoopback(port);
  ASSERT_NE(listener, kNoSocket);
  // Closing the listener frees its port, so a connect to that port is refused.
  CloseSocketHandle(listener);  // nobody listens there any more
  const SocketHandle client = OpenTcpSocket();
  EXPECT_FALSE(ConnectIpv4(client, ParseDottedAddress("127.0.0.1"), port));
  // The error is given as Winsock's code, not translated into errno.
  EXPECT_EQ(LastSocketError(), WSAECONNREFUSED);
  CloseSocketHandle(client);
}

// The helper program beside this test.
std::string Helper() {
  char self[kPathSize * 4];
  EXPECT_TRUE(ExecutablePath(self, sizeof self));
  // The test program's own file name is swapped for the helper's, so both must be in the same
  // folder.
  return std::filesystem::path(self).replace_filename("print_arguments.exe").string();
}

TEST(Win32Process, EachArgumentArrivesAsGiven) {
  // The arguments cover the command line's quoting rules: spaces, an embedded quote, one and two
  // trailing backslashes before the closing quote, a backslash followed by a quote, an empty
  // argument, and the characters & and |.
  const std::vector<std::string> given = {"plain",
                                          "two words",
                                          "quote \" inside",
                                          "ends in one backslash\\",
                                          "ends in two\\\\",
                                          "back\\\"slash quote",
                                          "",
                                          "-p name=a&b|c"};
  std::vector<std::string> arguments = {Helper()};
  arguments.insert(arguments.end(), given.begin(), given.end());
  std::string output;
  // The run is given 10000 ms and keeps at most 16384 bytes of output.
  ASSERT_TRUE(RunCaptured(arguments, 10000, 16384, output));
  std::string expected;
  // The helper prints each argument on a line of its own, ending in CRLF.
  for (const std::string& argument : given) expected += argument + "\r\n";
  EXPECT_EQ(output, expected);
}

TEST(Win32Process, OutputBeyondTheLimitIsDropped) {
  std::string output;
  // The helper writes 40000 bytes; only the first 16384 are kept, and the run still counts as a
  // success.
  ASSERT_TRUE(RunCaptured({Helper(), "--bytes", "40000"}, 10000, 16384, output));
  EXPECT_EQ(output, std::string(16384, 'x'));
  // A program that does not exist makes RunCaptured fail.
  EXPECT_FALSE(RunCaptured({Helper() + ".missing"}, 1000, 16384, output));
}

TEST(Win32Process, AToolIsItsExeElseItsBat) {
  FakeMachine machine;
  const std::string tool = machine.Path("tools/lookup");
  EXPECT_TRUE(ToolLaunchForms(tool).empty());
  machine.WriteFile("tools/lookup.bat", "@echo off\r\necho from bat\r\n");
  EXPECT_EQ(ToolLaunchForms(tool), (std::vector<std::vector<std::string>>{{tool + ".bat"}}));
  machine.WriteFile("tools/lookup.exe", "");
  // The .exe comes before the .bat, and both forms are listed.
  EXPECT_EQ(ToolLaunchForms(tool),
            (std::vector<std::vector<std::string>>{{tool + ".exe"}, {tool + ".bat"}}));
}

TEST(Win32System, TheUserInterfaceLanguageCountsWhenNoLocaleVariableIsSet) {
  // With all four locale variables unset, the user interface language is the only source left.
  const ScopedEnvironment noAll("LC_ALL", nullptr);
  const ScopedEnvironment noLanguage("LANGUAGE", nullptr);
  const ScopedEnvironment noMessages("LC_MESSAGES", nullptr);
  const ScopedEnvironment noLang("LANG", nullptr);
  const SystemCallOverride german(g_systemCalls.GetUserDefaultUILanguage,
                                  []() -> LANGID { return 0x0407; });
  unsigned short langId = 0;
  EXPECT_TRUE(UserLanguageId(langId));
  EXPECT_EQ(langId, 0x0407);
  const ScopedEnvironment french("LANG", "fr_FR.UTF-8");
  // A set LANG takes precedence over the user interface language, and fr_FR maps to 0x040C.
  EXPECT_TRUE(UserLanguageId(langId));
  EXPECT_EQ(langId, 0x040C);
}

TEST(Win32System, TheProgramsPathUsesForwardSlashes) {
  char path[kPathSize * 4];
  ASSERT_TRUE(ExecutablePath(path, sizeof path));
  const std::string text = path;
  EXPECT_EQ(text.find('\\'), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("/win32_platform_test.exe")) << text;
  char tiny[8];
  // Eight bytes cannot hold the path, so ExecutablePath fails.
  EXPECT_FALSE(ExecutablePath(tiny, sizeof tiny));
}

}  // namespace
// Started from the desktop the program's console holds it alone and goes; started from a
// command line the console is shared with the shell and stays; without a console there is
// nothing to give up.
TEST(Win32Console, OnlyAConsoleOfItsOwnIsGivenUp) {
  struct Case {
    DWORD processes;
    bool freed;
  };
  // The cases are one process, meaning the console is its own; two or three, meaning it is shared;
  // and zero, meaning there is no console at all.
  for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{0, false}}) {
    // These are static so that the lambdas without captures can read and change them.
    static DWORD s_processes;
    static int s_freed;
    s_processes = c.processes;
    s_freed = 0;
    const SystemCallOverride list(g_systemCalls.GetConsoleProcessList,
                                  [](LPDWORD, DWORD) -> DWORD { return s_processes; });
    const SystemCallOverride free(g_systemCalls.FreeConsole, []() -> BOOL {
      ++s_freed;
      return TRUE;
    });
    ReleaseOwnConsole();
    EXPECT_EQ(s_freed, c.freed ? 1 : 0) << c.processes << " processes";
  }
}

}  // namespace gw::platform
