// Message boxes of the Win32 window: the system's own.
#pragma once

#include "platform/message_box.h"

// A presenter that shows each box with MessageBoxW, without owner: a box that asks (more
// than one button) with the exclamation icon, an OK box with none. Any thread may ask.
// Where no box can be shown (no desktop), the box goes to the terminal.
platform::MessageBoxPresenter SystemBoxPresenter();
