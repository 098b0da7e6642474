// Message boxes with an OK button. The window installs a Qt presenter; without one the
// text goes to the terminal and "OK" is a line, or the end, of standard input.
#pragma once

#include <functional>
#include <iosfwd>

namespace platform {

using MessageBoxPresenter = std::function<void(const char* caption, const char* text)>;

// Shows the box and returns when the user has pressed OK. Null texts show as empty.
// Boxes of several threads are shown one after the other.
void ShowMessageBox(const char* caption, const char* text);

// Replaces the presenter (tests answer boxes through this); an empty one restores the
// terminal presenter.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// The terminal presenter over the given streams (the default one uses standard output
// and input): writes the caption and the text, each followed by a line end, then waits
// for one line of `input` or its end. The streams must outlive the presenter.
MessageBoxPresenter TerminalMessageBoxPresenter(std::istream& input, std::ostream& output);

}  // namespace platform
