// Running a program from a test with its input, output and exit status in hand.
#include "support/child_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace test_support {

// The pointers borrow each string's buffer, so `texts` must outlive the result and stay unchanged.
// The trailing null ends the list, as posix_spawn expects for both argv and envp.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Only sanitizer variables that are set in the test's own environment are added, so the child runs
// with the same sanitizer options as the test.
std::vector<std::string> WithSanitizerSettings(std::vector<std::string> environment) {
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* value = getenv(name);
    if (value != nullptr) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

namespace {

// How long a stream may stay open after its program ended (a descendant could hold it).
constexpr int kDrainLimitMs = 10000;

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

}  // namespace

// Input is closed first so a child reading standard input sees end of file. Wait(0) only checks:
// it returns -1 either for a child still running (pid_ still set) or for one that ended abnormally
// (pid_ cleared), so only the first is killed and reaped. The collectors end once the pipes close.
ChildProgram::~ChildProgram() {
  CloseInput();
  if (pid_ > 0 && Wait(0) < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (std::thread& collector : collectors_) {
    if (collector.joinable()) collector.join();
  }
}

bool ChildProgram::Start(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
  int input[2], output[2], error[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions give the child its
  // own copies on 0, 1 and 2 without the flag.
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(output, O_CLOEXEC) != 0) return false;
  if (pipe2(error, O_CLOEXEC) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, error[1], 2);

  std::vector<char*> argv = NullTerminated(arguments);
  const std::vector<std::string> childEnvironment = WithSanitizerSettings(environment);
  std::vector<char*> envp = NullTerminated(childEnvironment);

  pid_t pid = -1;
  // argv[0] must be a path: posix_spawn does not search PATH.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends at once; while it held a write end, the collectors would
  // never see end of file.
  close(input[0]);
  close(output[1]);
  close(error[1]);
  if (rc != 0) {
    close(input[1]);
    close(output[0]);
    close(error[0]);
    return false;
  }
  pid_ = pid;
  input_ = input[1];
  // One thread per stream, so a child blocked on a full error pipe cannot stall while only output
  // is read.
  collectors_[Output] = std::thread(&ChildProgram::Collect, this, output[0], Output);
  collectors_[Error] = std::thread(&ChildProgram::Collect, this, error[0], Error);
  return true;
}

void ChildProgram::CloseInput() { CloseDescriptor(input_); }

void ChildProgram::Terminate() {
  if (pid_ > 0) kill(pid_, SIGTERM);
}

// timeoutMs goes to poll: 0 returns at once and a negative value waits without limit. A child not
// yet ended gives -1 with pid_ kept, so Wait can be called again.
int ChildProgram::Wait(int timeoutMs) {
  if (pid_ <= 0) return exitStatus_;
  // A process descriptor becomes readable when the program ends: an event, not a poll loop.
  const int processDescriptor = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (processDescriptor < 0) return -1;
  pollfd wait{processDescriptor, POLLIN, 0};
  const int ready = poll(&wait, 1, timeoutMs);
  close(processDescriptor);
  if (ready != 1) return -1;
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The program's last lines may still be in the pipes: let the collectors reach the end
  // of both streams, so that Lines() after Wait() holds everything it wrote.
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(kDrainLimitMs),
                    [&] { return collected_[Output].ended && collected_[Error].ended; });
  return exitStatus_;
}

std::vector<std::string> ChildProgram::Lines(Stream stream) {
  std::lock_guard<std::mutex> lock(mutex_);
  return collected_[stream].lines;
}

// Complete lines are published as they arrive; a tail without '\n' waits in `pending`. For
// example, reading "a\nb" adds "a" now and "b" only at end of stream.
void ChildProgram::Collect(int descriptor, Stream stream) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    std::size_t end;
    std::lock_guard<std::mutex> lock(mutex_);
    while ((end = pending.find('\n')) != std::string::npos) {
      collected_[stream].lines.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    changed_.notify_all();
  }
  close(descriptor);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!pending.empty()) collected_[stream].lines.push_back(pending);
  collected_[stream].ended = true;
  changed_.notify_all();
}

}  // namespace test_support
