// Stop requests on Windows: Ctrl-C, Ctrl-Break and the console's close, taken by a console
// control handler that only sets a flag and wakes a read of standard input.
//
// Windows choices: the handler runs on a thread of its own, so nothing needs holding back
// from worker threads (StopSignalsHeldBack does nothing). A box waiting for a line of
// standard input is woken by cancelling the reads pending on it (a console's own read
// also ends at Ctrl-C), and returns as if its input had ended.
#include "platform/stop_signal.h"

#include <atomic>

#include "platform/win32/system_calls.h"

namespace gw::platform {
namespace {

std::atomic<bool> g_stopCaught{false};

BOOL WINAPI NoteStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  g_stopCaught.store(true);
  // Ends a read of standard input that waits for the user's line.
  HANDLE input = g_systemCalls.GetStdHandle(STD_INPUT_HANDLE);
  if (input != nullptr && input != INVALID_HANDLE_VALUE) g_systemCalls.CancelIoEx(input, nullptr);
  return TRUE;
}

}  // namespace

struct StopSignalCatcher::Saved {};
struct StopSignalsHeldBack::Saved {};

StopSignalCatcher::StopSignalCatcher() : saved_(std::make_unique<Saved>()) {
  g_stopCaught.store(false);
  g_systemCalls.SetConsoleCtrlHandler(&NoteStop, TRUE);
}

StopSignalCatcher::~StopSignalCatcher() { g_systemCalls.SetConsoleCtrlHandler(&NoteStop, FALSE); }

bool StopSignalCatcher::Caught() const { return g_stopCaught.load(); }

StopSignalsHeldBack::StopSignalsHeldBack() : saved_(std::make_unique<Saved>()) {}

StopSignalsHeldBack::~StopSignalsHeldBack() = default;

}  // namespace gw::platform
