// Message boxes with an OK button. The window installs a Qt presenter; without one the
// text goes to the terminal and "OK" is a line, or the end, of standard input.
#pragma once

#include <functional>

namespace platform {

using MessageBoxPresenter = std::function<void(const char* caption, const char* text)>;

// Shows the box and returns when the user has pressed OK.
void ShowMessageBox(const char* caption, const char* text);

// Replaces the presenter (tests answer boxes through this); an empty one restores the
// terminal presenter.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace platform
