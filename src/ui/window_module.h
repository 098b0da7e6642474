// The window module: the widgets of the main window in a library of their own
// ("gatewright-window.so" beside the program), loaded only when a window is wanted, so
// that the modes without a window never pay for starting the toolkit.
#pragma once

#include "platform/message_box.h"

namespace gw::ui {

struct WindowModuleEntry {
  // 1 when the window exists; `debugFlag` is the option d.
  int (*createMainWindow)(int showCommand, int debugFlag);
  int (*runMainWindowLoop)();                // the exit code the window posts
  // One message box as a Qt dialog, for the modes without a window.
  platform::MessageBoxAnswer (*showMessageBox)(const char* caption, const char* text,
                                               platform::MessageBoxButtons buttons);
};

// The module's one export: `extern "C" const WindowModuleEntry* <kWindowEntrySymbol>()`.
inline constexpr const char* kWindowEntrySymbol = "gatewright_window_entry";
inline constexpr const char* kWindowModuleName = "gatewright-window.so";

}  // namespace gw::ui
