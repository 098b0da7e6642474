// The window is not part of this build yet: the program then ends as it does when the
// window cannot be created.
#include "shell/trace_log.h"
#include "ui/main_window.h"

int CreateMainWindow(int /*showCommand*/) {
  TraceLog::Printf(3, "CreateMainWindow() the window is not in this build");
  return 0;
}

int RunMainWindowLoop() { return 0; }
