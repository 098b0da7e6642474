// The main window's process-wide handles and the two Tab-key filters that the message
// loop offers every message to before dispatching it.
#pragma once

#include "ui/win32/windows_api.h"

namespace gw::ui {

// Dialog 129, while it exists.
extern HWND g_mainWindow;
// The page on show (dialog 130 or 131): the one whose controls Tab moves through.
extern HWND g_currentPage;

// Tab on the last tab stop of `page` (Shift+Tab on the first) leaves the page for the main
// window's control after (before) the tab control, or the main window itself; anything
// else goes to the page's dialog-message handling. Nonzero when the message was consumed.
int PageKeyFilter(HWND page, MSG* message);
// Tab (without Shift) on the tab control moves the focus into the current page; anything
// else goes to the main window's dialog-message handling. Nonzero when consumed.
int MainKeyFilter(HWND mainWindow, MSG* message);

}  // namespace gw::ui
