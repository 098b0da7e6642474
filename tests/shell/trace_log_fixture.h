// What the trace log's tests share: the size limit, the time stamp's pattern, lines
// written with flags, program names of this process and the registry's LogPath.
#pragma once

#include <unistd.h>

#include <cstdarg>
#include <sstream>
#include <string>
#include <vector>

#include "shell/trace_log.h"
#include "support/fake_machine.h"

namespace gw::shell {

inline constexpr int kLimit = 102400;
inline const char* const kTimestamp =
    R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} )";

inline void WriteLine(TraceLog& log, unsigned flags, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log.Write(flags, format, arguments);
  va_end(arguments);
}

// Program names carry the process id, so logs of test runs that happen at the same time
// never meet.
inline std::string Unique(const std::string& stem) { return stem + std::to_string(getpid()); }

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void WriteLogPath(const test_support::FakeMachine& machine, const std::string& folder) {
  machine.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]\n"
      "\"LogPath\"=\"" +
      folder + "\"\n");
}

}  // namespace gw::shell
