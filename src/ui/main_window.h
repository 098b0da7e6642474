// The main window with its two tab pages.
#pragma once

// 1 when the main window exists, 0 when it could not be created.
int CreateMainWindow(int showCommand);
// Runs the window's event loop until it closes; returns the exit code it posts.
int RunMainWindowLoop();
