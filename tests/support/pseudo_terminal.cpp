// A program under a pseudo-terminal, for tests of what a person at a terminal sees.
#include "support/pseudo_terminal.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/child_program.h"

namespace test_support {

PseudoTerminalProgram::~PseudoTerminalProgram() {
  // Kills the program only when it was started and Wait has not taken its status. waitpid then
  // reaps it.
  if (pid_ > 0 && exitStatus_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) ::close(terminal_);  // ends the reader's poll
  // Joined after the close, once the reader has ended.
  if (reader_.joinable()) reader_.join();
}

bool PseudoTerminalProgram::Start(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment) {
  // Both vectors are built before forkpty, so the child only calls execve. They point into
  // `arguments` and `childEnvironment`, which live until execve has copied them.
  std::vector<char*> argv = NullTerminated(arguments);
  const std::vector<std::string> childEnvironment = WithSanitizerSettings(environment);
  std::vector<char*> envp = NullTerminated(childEnvironment);
  // The child's standard input, output and error become the terminal. The parent keeps the other
  // side in terminal_, which Read, Type and the destructor use.
  const pid_t pid = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
  if (pid < 0) return false;
  if (pid == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  pid_ = pid;
  reader_ = std::thread(&PseudoTerminalProgram::Read, this);
  return true;
}

// Runs on its own thread and appends everything the terminal shows, unsplit. Waiters are notified
// outside the lock. EINTR is retried, and ended_ is set when reading stops for any reason.
void PseudoTerminalProgram::Read() {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(terminal_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // EIO once the program and its terminal are gone
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.append(buffer, static_cast<std::size_t>(count));
    }
    changed_.notify_all();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool PseudoTerminalProgram::Type(std::string_view text) {
  // A single write with no retry. A short write or an error gives false.
  return ::write(terminal_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Searches all output shown so far, so text shown before the call counts. The text is checked
// again after the wait, so true even when it appeared as the time ran out.
bool PseudoTerminalProgram::WaitFor(std::string_view text, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return ended_ || shown_.find(text) != std::string::npos; });
  return shown_.find(text) != std::string::npos;
}

// Waits for the reader to end, then blocks in waitpid. -1 when the reader has not ended in time,
// when waitpid fails, or when a signal ended the program.
int PseudoTerminalProgram::Wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  // The terminal's reader sees the end first; the status follows at once.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; })) {
      return -1;
    }
  }
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return -1;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitStatus_;
}

std::string PseudoTerminalProgram::Shown() {
  // A copy taken under the lock, so the reader can keep appending.
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

}  // namespace test_support
