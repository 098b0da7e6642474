// The window's message boxes: an OK box and the OK/Cancel question, shown by the
// presenter installed (the window's own, or a test's); without one, on the terminal.
#pragma once

#include <functional>

enum class BoxButtons { Ok, OkCancel };
enum class BoxIcon { None, Exclamation };

// IDOK or IDCANCEL (an OK box always answers IDOK).
using BoxPresenter =
    std::function<int(const char* caption, const char* text, BoxButtons buttons, BoxIcon icon)>;

int ShowBox(const char* caption, const char* text, BoxButtons buttons, BoxIcon icon);

// An empty presenter restores the terminal.
void SetBoxPresenter(BoxPresenter presenter);
