// Running an external program and capturing what it writes.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the program command[0] (a path; no search of PATH and no shell) with the
// arguments command[1..], each passed as it is. Its standard input is empty (end of
// input at once); its standard output and standard error go to one pipe. Waits at most
// `waitMs` milliseconds for it to end, appending its output to `output` as it comes,
// then appends whatever output is still waiting. True when the program was started,
// whether or not it wrote anything or ended in time; false when it could not be started
// (missing, not executable, empty command).
// Linux choices: a program still running after the wait is killed and reaped, so that
// no stray or zombie process is left behind; at most 1 MiB of output is kept (the rest
// is dropped).
bool SpawnCaptured(const std::vector<std::string>& command, unsigned waitMs,
                   std::string& output);

}  // namespace platform
