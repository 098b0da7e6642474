// The standard streams on Windows: the process's standard handles.
//
// Windows choices: a stream is a terminal when it is a console (GetConsoleMode succeeds);
// text goes to a console as UTF-16 (WriteConsoleW), so that it shows whatever the
// console's code page, and to a file or pipe as the UTF-8 bytes it is.
#include "platform/terminal.h"

#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

HANDLE Handle(StandardStream stream) {
  switch (stream) {
    case StandardStream::Input:
      return g_systemCalls.GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::Output:
      return g_systemCalls.GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::Error:
      break;
  }
  return g_systemCalls.GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         g_systemCalls.GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return IsConsole(Handle(stream)); }

bool WriteToStream(StandardStream stream, std::string_view text) {
  HANDLE handle = Handle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (!IsConsole(handle)) return WriteAll(handle, text.data(), text.size());
  const std::wstring wide = Wide(text);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    if (!g_systemCalls.WriteConsoleW(handle, wide.data() + done,
                                     static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

void ReleaseOwnConsole() {
  // The console's processes: this one alone when the console was made for it. Room for
  // two is enough to tell.
  DWORD processes[2];
  if (g_systemCalls.GetConsoleProcessList(processes, 2) == 1) g_systemCalls.FreeConsole();
}

}  // namespace gw::platform
