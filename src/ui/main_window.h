// The main window with its two tab pages.
#pragma once

// 1 when the main window exists, 0 when it could not be created. `debugFlag` is the
// option d, which the window's certificate requests follow.
int CreateMainWindow(int showCommand, int debugFlag);
// Runs the window's event loop until it closes; returns the exit code it posts.
int RunMainWindowLoop();

// The message boxes of the modes without a window: Qt dialogs when a desktop display can
// be opened (the window module is then loaded for the first box), else the terminal's.
void UseDesktopMessageBoxes();
