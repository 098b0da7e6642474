// Linux: tools run with an argument vector and their output captured through a pipe.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/clock.h"
#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

extern char** environ;

namespace gw::platform {
namespace {

// How often a running program is checked for its end while its output is quiet.
constexpr int kPollSliceMs = 10;

constexpr const char* kShell = "/bin/sh";

bool IsRegularFile(const char* path) {
  struct stat info {};
  return path != nullptr && g_systemCalls.stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsExecutableFile(const char* path) {
  return IsRegularFile(path) && g_systemCalls.access(path, X_OK) == 0;
}

bool IsReadableFile(const char* path) {
  return IsRegularFile(path) && g_systemCalls.access(path, R_OK) == 0;
}

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// Appends what the pipe holds now, up to the limit; false once it reports its end.
bool DrainPipe(int fd, std::size_t maxOutput, std::string& output, std::size_t& taken) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = g_systemCalls.read(fd, chunk, sizeof chunk - 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN;
    if (got == 0) return false;
    const std::size_t room = maxOutput - taken;
    const std::size_t keep = static_cast<std::size_t>(got) < room ? got : room;
    output.append(chunk, keep);
    taken += keep;
  }
}

}  // namespace

std::vector<std::vector<std::string>> ToolLaunchForms(const std::string& path) {
  std::vector<std::vector<std::string>> forms;
  if (IsExecutableFile(path.c_str())) forms.push_back({path});
  const std::string script = path + ".sh";
  if (IsReadableFile(script.c_str())) forms.push_back({kShell, script});
  return forms;
}

bool RunCaptured(const std::vector<std::string>& arguments, unsigned waitMs, std::size_t maxOutput,
                 std::string& output) {
  if (arguments.empty()) return false;
  int input[2];
  int result[2];
  if (g_systemCalls.pipe2(input, O_CLOEXEC) != 0) return false;
  FileDescriptor inputRead(input[0]);
  FileDescriptor inputWrite(input[1]);
  if (g_systemCalls.pipe2(result, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  FileDescriptor resultRead(result[0]);
  FileDescriptor resultWrite(result[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, inputRead.Get(), 0);
  posix_spawn_file_actions_adddup2(&setup.actions, resultWrite.Get(), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, resultWrite.Get(), 2);
  // A process group of its own, so that ending it ends whatever it started; default
  // signal handling and an empty mask, whatever the caller's threads use.
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (g_systemCalls.posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(),
                                environ) != 0) {
    return false;
  }
  // The program's ends belong to it alone; its input is empty from the start.
  inputRead = FileDescriptor();
  inputWrite = FileDescriptor();
  resultWrite = FileDescriptor();

  const std::uint64_t deadline = TickCountMs() + waitMs;
  std::size_t taken = 0;
  bool pipeOpen = true;
  for (;;) {
    if (pipeOpen) pipeOpen = DrainPipe(resultRead.Get(), maxOutput, output, taken);
    // Its end is noticed without reaping it (WNOWAIT): while it is not reaped, its
    // process group's number cannot be given to another group.
    siginfo_t info{};
    if (g_systemCalls.waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) ==
            0 &&
        info.si_pid == pid) {
      break;
    }
    const std::uint64_t now = TickCountMs();
    if (now >= deadline) break;
    const int slice =
        static_cast<int>(deadline - now < kPollSliceMs ? deadline - now : kPollSliceMs);
    struct pollfd watch {
      resultRead.Get(), POLLIN, 0
    };
    g_systemCalls.poll(&watch, pipeOpen ? 1 : 0, slice);
  }
  if (pipeOpen) DrainPipe(resultRead.Get(), maxOutput, output, taken);
  // Helpers the program started go with it, whether it ended or not; only then is it
  // reaped.
  g_systemCalls.kill(-pid, SIGKILL);
  int status = 0;
  while (g_systemCalls.waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void EndProcessNow(int exitCode) {
  std::fflush(nullptr);
  ::_exit(exitCode);
}

}  // namespace gw::platform
