// Starting helper programs (the tools a message catalog names) and capturing what they
// write.
//
// Linux choices: a program is started with an argument vector, never through a shell
// command line, so each argument arrives exactly as given (no quoting rules). Its
// standard input is an empty pipe, its standard output and error one pipe back to the
// caller. When it ends or the wait ends, its process group is sent SIGKILL (helpers it
// started go too, and a program still running ends), and only then is it reaped: until
// then its group's number cannot belong to another group. No zombie and no stray process
// outlives the call.
#pragma once

#include <string>
#include <vector>

namespace gw::platform {

// How a tool installed as `path` (its name without extension) may be started: for each
// form there is a file for, in the order to try, the arguments that come before the
// tool's own. Linux: the file itself when this process may execute it, else path + ".sh"
// when it may read it, run by /bin/sh. Windows: path + ".exe", else path + ".bat" (which
// CreateProcessW runs through the command interpreter), each when it is a regular file.
std::vector<std::vector<std::string>> ToolLaunchForms(const std::string& path);

// Runs arguments[0] (a path) with the rest as its arguments, collecting what it writes
// until it ends or `waitMs` have passed, at most `maxOutput` bytes (more is dropped).
// The output is appended to `output`. True when the program started.
bool RunCaptured(const std::vector<std::string>& arguments, unsigned waitMs, std::size_t maxOutput,
                 std::string& output);

// Ends the process at once with `exitCode`: no destructors of objects that live for the
// process run, so threads still working with them cannot meet them half torn down.
// Buffered standard streams are flushed first.
[[noreturn]] void EndProcessNow(int exitCode);

}  // namespace gw::platform
