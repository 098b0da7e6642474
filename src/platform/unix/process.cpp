#include "platform/process.h"

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/unix/file_descriptor.h"
#include "platform/unix/system_calls.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::size_t kMaxOutput = 1024 * 1024;

class SpawnActions {
 public:
  SpawnActions() { ready_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ready_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  bool Redirect(int from, int to) {
    return ready_ && posix_spawn_file_actions_adddup2(&actions_, from, to) == 0;
  }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ready_ = false;
};

bool MakePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd) {
  int fds[2];
  if (g_systemCalls.pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = FileDescriptor(fds[0]);
  writeEnd = FileDescriptor(fds[1]);
  return true;
}

// Reads the pipe until its writers are gone or the deadline has passed, and after the
// deadline as long as data is waiting.
void Capture(int pipe, std::uint64_t deadline, std::string& output) {
  for (;;) {
    const std::uint64_t now = TickCountMs();
    struct pollfd ready {pipe, POLLIN, 0};
    const int waitMs = now >= deadline ? 0 : static_cast<int>(deadline - now);
    const int polled = g_systemCalls.poll(&ready, 1, waitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return;
    char chunk[4095];
    const ssize_t got = g_systemCalls.read(pipe, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const std::size_t room = kMaxOutput - std::min(kMaxOutput, output.size());
    if (room == 0) return;
    output.append(chunk, std::min(room, static_cast<std::size_t>(got)));
  }
}

void EndProcess(pid_t pid) {
  int status = 0;
  if (g_systemCalls.waitpid(pid, &status, WNOHANG) == pid) return;
  g_systemCalls.kill(pid, SIGKILL);
  while (g_systemCalls.waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool SpawnCaptured(const std::vector<std::string>& command, unsigned waitMs,
                   std::string& output) {
  if (command.empty() || command.front().empty()) return false;
  FileDescriptor inputRead, inputWrite, outputRead, outputWrite;
  if (!MakePipe(inputRead, inputWrite) || !MakePipe(outputRead, outputWrite)) return false;
  SpawnActions actions;
  if (!actions.Redirect(inputRead.Get(), 0) || !actions.Redirect(outputWrite.Get(), 1) ||
      !actions.Redirect(outputWrite.Get(), 2)) {
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::uint64_t deadline = TickCountMs() + waitMs;
  pid_t pid = 0;
  const int spawned = g_systemCalls.posix_spawn(&pid, argv[0], actions.Get(), nullptr,
                                                argv.data(), environ);
  // The child has its copies; the parent's ends would keep the pipes from ending.
  inputRead = FileDescriptor();
  inputWrite = FileDescriptor();
  outputWrite = FileDescriptor();
  if (spawned != 0) return false;
  Capture(outputRead.Get(), deadline, output);
  EndProcess(pid);
  return true;
}

}  // namespace platform
