// Tests of the progress line on Windows: standard error and the console check played
// through the Win32 call table.
#include "console/live_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/system_calls.h"
#include "support/scoped_environment.h"

namespace gw::console {
namespace {

// These two handles only need to differ, so the fakes can tell standard error from any other
// handle. They are only ever compared.
const HANDLE kError = reinterpret_cast<HANDLE>(0x12);
bool g_isConsole;
std::wstring g_toConsole;

HANDLE WINAPI FakeStandardHandle(DWORD which) {
  return which == STD_ERROR_HANDLE ? kError : reinterpret_cast<HANDLE>(0x11);
}

// Reports a console only for kError, and only while g_isConsole is set. This is the single switch
// that decides whether LiveLine enables itself.
BOOL WINAPI FakeConsoleMode(HANDLE handle, LPDWORD mode) {
  *mode = 0;
  return handle == kError && g_isConsole ? TRUE : FALSE;
}

// Keeps the wide characters and claims all of them were written, so the expected text below is a
// wide string.
BOOL WINAPI RecordConsoleWrite(HANDLE, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
  g_toConsole.append(static_cast<const wchar_t*>(text), count);
  *written = count;
  return TRUE;
}

TEST(LiveLine, GoesToTheConsoleOnlyWhenStandardErrorIsOne) {
  test_support::ScopedEnvironment noTerm("TERM", nullptr);  // a console sets none
  platform::SystemCallOverride handles(platform::g_systemCalls.GetStdHandle, &FakeStandardHandle);
  platform::SystemCallOverride console(platform::g_systemCalls.GetConsoleMode, &FakeConsoleMode);
  platform::SystemCallOverride write(platform::g_systemCalls.WriteConsoleW, &RecordConsoleWrite);
  // The overrides are installed once, outside the loop. Each pass builds a new LiveLine, which
  // makes its console decision again with the new g_isConsole.
  for (const bool isConsole : {false, true}) {
    g_isConsole = isConsole;
    g_toConsole.clear();
    {
      LiveLine line;
      EXPECT_EQ(line.Enabled(), isConsole);
      line.Show("x");
    }
    // Once the line is destroyed, the shown text is closed with a newline. When standard error is
    // not a console, nothing at all reaches WriteConsoleW.
    EXPECT_EQ(g_toConsole, isConsole ? L"\rx\x1b[K\n" : L"");
  }
}

}  // namespace
}  // namespace gw::console
