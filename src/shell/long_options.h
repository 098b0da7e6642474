// The long options ("--name") that scripts use, taken out of the argument vector before
// the letter options are read.
#pragma once

#include <string>

namespace gw::shell {

struct LongOptions {
  bool help = false;
  bool version = false;
  bool json = false;    // the result as one JSON object on standard output
  bool status = false;  // what this machine has, contacting nothing
  int renewWithinDays = -1;  // with /r: -1 when not given
};

// The long options of this run; set by the entry before any mode runs.
extern LongOptions g_longOptions;

// Takes every "--name" argument (and the value of --renew-within) out of argv, up to an
// argument that is exactly "--", which stays with everything after it. The remaining
// arguments close up in order and argv[argc] stays null. Returns the new argument count,
// or -1 with `error` saying what is wrong (an unknown name, a missing or bad value).
int TakeLongOptions(int argc, char** argv, LongOptions& options, std::string& error);

// The text of --help: the two usage lines under `programName`, then the long options.
std::string LongUsage(const char* programName);

}  // namespace gw::shell
