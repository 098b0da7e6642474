// Tests of the standard streams on Windows: a console takes UTF-16 (WriteConsoleW), a file
// or pipe the UTF-8 bytes; short writes go on, a refused one fails. The console and the
// writes are faked through the Win32 call table.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

// Fake standard handles: 0x10 + the STD_* number's distance from STD_INPUT_HANDLE.
HANDLE FakeStandardHandle(DWORD which) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x10 + (STD_INPUT_HANDLE - which)));
}
const HANDLE kOutput = FakeStandardHandle(STD_OUTPUT_HANDLE);
const HANDLE kError = FakeStandardHandle(STD_ERROR_HANDLE);

// Only standard error is a console.
BOOL WINAPI ErrorIsAConsole(HANDLE handle, LPDWORD mode) {
  *mode = 0;
  return handle == kError ? TRUE : FALSE;
}

TEST(Win32Terminal, AStreamIsATerminalWhenItIsAConsole) {
  SystemCallOverride handles(g_systemCalls.GetStdHandle, &FakeStandardHandle);
  SystemCallOverride console(g_systemCalls.GetConsoleMode, &ErrorIsAConsole);
  EXPECT_TRUE(IsTerminal(StandardStream::Error));
  EXPECT_FALSE(IsTerminal(StandardStream::Output));
}

// Each takes at most three units or bytes per call.
std::wstring g_console;
std::string g_file;
HANDLE g_fileHandle;

BOOL WINAPI ShortConsoleWrite(HANDLE, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
  *written = count < 3 ? count : 3;
  g_console.append(static_cast<const wchar_t*>(text), *written);
  return TRUE;
}

BOOL WINAPI ShortFileWrite(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                           LPOVERLAPPED) {
  g_fileHandle = file;
  *written = count < 3 ? count : 3;
  g_file.append(static_cast<const char*>(bytes), *written);
  return TRUE;
}

TEST(Win32Terminal, AConsoleGetsUtf16AndAFileTheUtf8BytesBothWhole) {
  g_console.clear();
  g_file.clear();
  SystemCallOverride handles(g_systemCalls.GetStdHandle, &FakeStandardHandle);
  SystemCallOverride console(g_systemCalls.GetConsoleMode, &ErrorIsAConsole);
  SystemCallOverride toConsole(g_systemCalls.WriteConsoleW, &ShortConsoleWrite);
  SystemCallOverride toFile(g_systemCalls.WriteFile, &ShortFileWrite);
  const std::string text = "Pr\xC3\xBC" "fung 12\n";
  EXPECT_TRUE(WriteToStream(StandardStream::Error, text));
  EXPECT_EQ(g_console, L"Pr\u00fcfung 12\n");
  EXPECT_TRUE(WriteToStream(StandardStream::Output, text));
  EXPECT_EQ(g_file, text);
  EXPECT_EQ(g_fileHandle, kOutput);
}

TEST(Win32Terminal, RefusedWritesAreFailures) {
  SystemCallOverride handles(g_systemCalls.GetStdHandle, &FakeStandardHandle);
  SystemCallOverride console(g_systemCalls.GetConsoleMode, &ErrorIsAConsole);
  SystemCallOverride toConsole(g_systemCalls.WriteConsoleW,
                               [](HANDLE, const VOID*, DWORD, LPDWORD written, LPVOID) -> BOOL {
                                 *written = 0;
                                 return TRUE;  // no progress: never loop on it
                               });
  SystemCallOverride toFile(g_systemCalls.WriteFile,
                            [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
                              SetLastError(ERROR_BROKEN_PIPE);
                              return FALSE;
                            });
  EXPECT_FALSE(WriteToStream(StandardStream::Error, "x"));
  EXPECT_FALSE(WriteToStream(StandardStream::Output, "x"));
  SystemCallOverride noHandle(g_systemCalls.GetStdHandle,
                              [](DWORD) -> HANDLE { return INVALID_HANDLE_VALUE; });
  EXPECT_FALSE(WriteToStream(StandardStream::Output, "x"));
}

}  // namespace
}  // namespace gw::platform
