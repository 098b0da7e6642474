// Tests of the stop requests on Windows: while a catcher lives, the console's Ctrl-C,
// Ctrl-Break and close only set its flag and cancel a pending read of standard input;
// other console events are left to the next handler. The handler is taken from the Win32
// call table and called as the console would call it.
#include "platform/stop_signal.h"

#include <gtest/gtest.h>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

PHANDLER_ROUTINE g_handler;
HANDLE g_cancelled;
const HANDLE kInput = reinterpret_cast<HANDLE>(0x42);

TEST(Win32StopSignal, ConsoleStopEventsSetTheFlagAndCancelTheInputsRead) {
  SystemCallOverride install(g_systemCalls.SetConsoleCtrlHandler,
                             [](PHANDLER_ROUTINE handler, BOOL add) -> BOOL {
                               g_handler = add ? handler : nullptr;
                               return TRUE;
                             });
  SystemCallOverride input(g_systemCalls.GetStdHandle, [](DWORD which) -> HANDLE {
    return which == STD_INPUT_HANDLE ? kInput : nullptr;
  });
  SystemCallOverride cancel(g_systemCalls.CancelIoEx, [](HANDLE file, LPOVERLAPPED) -> BOOL {
    g_cancelled = file;
    return TRUE;
  });
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
    SCOPED_TRACE(event);
    g_cancelled = nullptr;
    {
      StopSignalCatcher catcher;
      ASSERT_NE(g_handler, nullptr);
      EXPECT_FALSE(catcher.Caught());
      EXPECT_FALSE(g_handler(CTRL_LOGOFF_EVENT));  // not a stop: the next handler's
      EXPECT_FALSE(catcher.Caught());
      EXPECT_TRUE(g_handler(event));
      EXPECT_TRUE(catcher.Caught());
      EXPECT_EQ(g_cancelled, kInput);
    }
    EXPECT_EQ(g_handler, nullptr);  // removed with the catcher
  }
}

}  // namespace
}  // namespace gw::platform
