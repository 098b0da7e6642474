// Windows: tools started with CreateProcessW, their output captured through a pipe.
//
// Windows choices: the argument vector becomes one command line quoted as the C runtime
// splits it again (each argument in double quotes, a backslash run before a quote or the
// closing quote doubled, a quote escaped), so each argument arrives as given. The program
// runs in a job object of its own, without a window; when it ends or the wait ends, the
// job is ended, which ends the program and whatever it started. Its standard input is an
// empty pipe, its standard output and error one pipe back to the caller.
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace gw::platform {
namespace {

constexpr DWORD kPollSliceMs = 10;

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = g_systemCalls.GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
void AppendQuoted(const std::string& argument, std::wstring& line) {
  const std::wstring wide = Wide(argument);
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // before the closing quote
  line += L'"';
}

// Appends what the pipe holds now, up to the limit; false once it reports its end.
bool DrainPipe(HANDLE pipe, std::size_t maxOutput, std::string& output, std::size_t& taken) {
  char chunk[4096];
  for (;;) {
    DWORD available = 0;
    if (!g_systemCalls.PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
      return false;
    }
    if (available == 0) return true;
    DWORD got = 0;
    if (!g_systemCalls.ReadFile(pipe, chunk, sizeof chunk, &got, nullptr)) return false;
    const std::size_t room = maxOutput - taken;
    const std::size_t keep = got < room ? got : room;
    output.append(chunk, keep);
    taken += keep;
  }
}

}  // namespace

std::vector<std::vector<std::string>> ToolLaunchForms(const std::string& path) {
  std::vector<std::vector<std::string>> forms;
  for (const char* extension : {".exe", ".bat"}) {
    const std::string file = path + extension;
    if (IsRegularFile(file)) forms.push_back({file});
  }
  return forms;
}

bool RunCaptured(const std::vector<std::string>& arguments, unsigned waitMs, std::size_t maxOutput,
                 std::string& output) {
  if (arguments.empty()) return false;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE ends[2];
  if (!g_systemCalls.CreatePipe(&ends[0], &ends[1], &inherited, 0)) return false;
  OwnedHandle inputRead(ends[0]);
  OwnedHandle inputWrite(ends[1]);
  if (!g_systemCalls.CreatePipe(&ends[0], &ends[1], &inherited, 0)) return false;
  OwnedHandle resultRead(ends[0]);
  OwnedHandle resultWrite(ends[1]);
  // Only the program's ends are inherited.
  g_systemCalls.SetHandleInformation(inputWrite.Get(), HANDLE_FLAG_INHERIT, 0);
  g_systemCalls.SetHandleInformation(resultRead.Get(), HANDLE_FLAG_INHERIT, 0);

  std::wstring line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += L' ';
    AppendQuoted(argument, line);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = inputRead.Get();
  startup.hStdOutput = resultWrite.Get();
  startup.hStdError = resultWrite.Get();
  PROCESS_INFORMATION started{};
  if (!g_systemCalls.CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                    CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                                    &started)) {
    return false;
  }
  const OwnedHandle process(started.hProcess);
  const OwnedHandle thread(started.hThread);
  // A job that ends with its last handle: the program and all it starts go together.
  const OwnedHandle job(g_systemCalls.CreateJobObjectW(nullptr, nullptr));
  bool inJob = false;
  if (job.IsOpen()) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    g_systemCalls.SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits,
                                          sizeof limits);
    inJob = g_systemCalls.AssignProcessToJobObject(job.Get(), process.Get()) != FALSE;
  }
  g_systemCalls.ResumeThread(thread.Get());
  // The program's ends belong to it alone; its input is empty from the start.
  inputRead = OwnedHandle();
  inputWrite = OwnedHandle();
  resultWrite = OwnedHandle();

  const std::uint64_t deadline = TickCountMs() + waitMs;
  std::size_t taken = 0;
  bool pipeOpen = true;
  for (;;) {
    if (pipeOpen) pipeOpen = DrainPipe(resultRead.Get(), maxOutput, output, taken);
    const std::uint64_t now = TickCountMs();
    if (now >= deadline) break;
    const DWORD slice =
        static_cast<DWORD>(deadline - now < kPollSliceMs ? deadline - now : kPollSliceMs);
    if (g_systemCalls.WaitForSingleObject(process.Get(), slice) == WAIT_OBJECT_0) break;
  }
  if (pipeOpen) DrainPipe(resultRead.Get(), maxOutput, output, taken);
  if (inJob) {
    g_systemCalls.TerminateJobObject(job.Get(), 1);
  } else {
    g_systemCalls.TerminateProcess(process.Get(), 1);
  }
  return true;
}

void EndProcessNow(int exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace gw::platform
