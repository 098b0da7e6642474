// Message boxes that ask the user and hand back the answer. The window installs its
// presenter; without one the box goes to the system's presenter (below).
#pragma once

#include <functional>
#include <iosfwd>

namespace gw::platform {

// The buttons a box offers, in the order shown; the first is the default.
enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

// Shows one box and returns the button the user chose.
using MessageBoxPresenter = std::function<MessageBoxAnswer(
    const char* caption, const char* text, MessageBoxButtons buttons)>;

// The answer of a box that is merely confirmed, or whose input has ended: its first button.
MessageBoxAnswer DefaultAnswer(MessageBoxButtons buttons);

// Shows the box and returns when the user has answered. Null texts show as empty. Boxes of
// several threads are shown one after the other. A presenter's answer that the box does
// not offer counts as its default answer, so a caller never sees a choice it did not ask.
MessageBoxAnswer ShowMessageBox(const char* caption, const char* text,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok);

// A box that only informs (OK only, nothing to decide: a usage text, a result). Shown as
// ShowMessageBox shows it, except that the terminal presenter does not wait for its line
// when standard input is not a terminal: it prints the box and the program goes on, so a
// script is never held by it.
void ShowInformation(const char* caption, const char* text);

// Replaces the presenter (the window's, or a test's scripted answers); an empty one
// restores the system's presenter.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// The presenter of a program that installed none. Linux: the terminal presenter over
// standard output and input. Windows: the same when the program has a console or
// redirected standard input (run from a command line or a script), else MessageBoxW.
MessageBoxPresenter SystemMessageBoxPresenter();

// Shows the box as the system's own message box, where the system has one: Windows'
// MessageBoxW, without owner, a box that asks (more than one button) with the exclamation
// icon. False, with `answer` untouched, when the box could not be shown (no desktop) or
// the system has none (Linux, whose boxes are the window module's).
bool ShowSystemMessageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                          MessageBoxAnswer& answer);

// The terminal presenter over the given streams (the default one uses standard output
// and input). It writes the caption and the text, each followed by a line end; a box of
// more than one button adds a line naming them ("OK / Cancel"). A box of ShowInformation
// ends there when `inputIsTerminal` (null: whether standard input is a terminal) says
// no. Otherwise it reads one line:
// an OK box takes any line, or the end, as OK; another box takes a button's name or its
// first letter (any case), an empty line or the end as its default answer, and asks
// again, naming the buttons, on anything else. The streams must outlive the presenter.
MessageBoxPresenter TerminalMessageBoxPresenter(std::istream& input, std::ostream& output,
                                                bool (*inputIsTerminal)() = nullptr);

}  // namespace gw::platform
