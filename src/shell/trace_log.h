// The process-wide trace log: time-stamped lines appended to one file per program name,
// serialised across threads and processes by a lock file beside it, rotated to ".old" above the
// size limit, with an optional hook library that may choose the file and the limit.
#pragma once

#include <cstdarg>
#include <memory>

#include "platform/format_check.h"

namespace gw::shell {

inline constexpr unsigned LOG_TIMESTAMP = 0x01;
inline constexpr unsigned LOG_NEWLINE = 0x02;
// A whole line: the time stamp in front, the line end after; what the program writes.
inline constexpr unsigned LOG_STAMPED_LINE = LOG_TIMESTAMP | LOG_NEWLINE;

// Always 1; callers may test it before formatting.
extern int g_traceEnabled;

class TraceLog {
 public:
  // Finds the folder, base name and hook library for the running executable.
  TraceLog();
  // The same, for an executable at `executablePath` (tests build logs of their own).
  explicit TraceLog(const char* executablePath);
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  // Writes a line to the process-wide log; every part of the program calls this.
  static void Printf(unsigned flags, const char* format, ...) GW_PRINTF(2, 3);
  // The process-wide log, constructed on first use.
  static TraceLog& Process();

  void Write(unsigned flags, const char* format, va_list arguments) GW_PRINTF(3, 0);
  const char* GetPath() const;
  int GetMaxSize() const;
  void SetPath(const char* newPath);
  void Rotate();

 private:
  // The file, the lock and the hook library, kept out of this header, which nearly every
  // file includes.
  struct State;

  void Construct(const char* executablePath);
  // Tells standard error, once per log, that the file at `path` could not be written.
  void CannotWrite(const char* path, int error);

  std::unique_ptr<State> state_;
};

}  // namespace gw::shell
