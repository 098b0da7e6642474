// Message boxes as Qt dialogs, for when the window is up.
#pragma once

#include "platform/message_box.h"

namespace gw::ui {

// A presenter that shows each box as a modal Qt message box without owner. A box that
// asks (more than one button) carries the warning icon, an OK box none: the window's
// question on closing and its messages after Send. Boxes asked for by other threads are
// shown by the window's thread while the asking thread waits.
platform::MessageBoxPresenter QtBoxPresenter();

}  // namespace gw::ui
