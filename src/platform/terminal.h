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

}  // namespace gw::platform
