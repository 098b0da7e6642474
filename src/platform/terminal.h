// The standard streams as the terminal sees them: whether one is a terminal, and writing
// text to one.
#pragma once

#include <string_view>

namespace gw::platform {

enum class StandardStream { Input, Output, Error };

// True when the stream is a terminal (isatty). Linux choice: a stream that is closed or
// redirected to a file or pipe is no terminal.
bool IsTerminal(StandardStream stream);

// Writes all of `text` to the stream (Output or Error), unbuffered, going on after an interruption; false
// when the stream refuses it.
bool WriteToStream(StandardStream stream, std::string_view text);

// Gives up a console that was made for this program alone, so that a window started from
// the desktop does not stand beside an empty console window; a console shared with the
// program that started it (a command line) stays. Windows: a console program started from
// Explorer or a shortcut gets a console of its own. Linux: nothing to give up; a terminal
// always belongs to whoever started the program.
void ReleaseOwnConsole();

}  // namespace gw::platform
