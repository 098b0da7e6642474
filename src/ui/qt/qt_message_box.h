// Message boxes as Qt dialogs, for when the window is up.
#pragma once

#include "ui/message_boxes.h"

// A presenter that shows each box as a modal Qt message box without owner. Boxes asked
// for by other threads are shown by the window's thread while the asking thread waits.
BoxPresenter QtBoxPresenter();
