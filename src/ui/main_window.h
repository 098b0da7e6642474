// The main window with its two tab pages.
#pragma once

#include "platform/message_box.h"

namespace gw::ui {

// 1 when the main window exists, 0 when it could not be created. `debugFlag` is the
// option d, which the window's certificate requests follow.
int CreateMainWindow(int showCommand, int debugFlag);
// Runs the window's event loop until it closes; returns the exit code it posts.
int RunMainWindowLoop();

// The window's message boxes for the modes without a window: Qt dialogs when a desktop
// display can be opened and the window module loads; empty otherwise. Loads the module.
platform::MessageBoxPresenter DesktopMessageBoxPresenter();

}  // namespace gw::ui
