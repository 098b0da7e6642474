// A program run by a test: its arguments and environment given exactly, its standard
// input a pipe the test closes when it likes, and its output and error collected line by
// line in the background, so a test can wait for a line instead of sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// The texts as a null-terminated vector of pointers into them, as exec and spawn take an
// argument vector or an environment. The texts must outlive it.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts);
// The environment with the test's own sanitizer settings added, so that a child built
// with the same sanitizer runs under the same options (suppressions among them).
std::vector<std::string> WithSanitizerSettings(std::vector<std::string> environment);

class ChildProgram {
 public:
  enum Stream { Output = 0, Error = 1 };

  ChildProgram() = default;
  // A program still running is killed; the collectors are joined.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Starts arguments[0] (a path) with the rest as arguments and `environment`
  // ("NAME=value" entries) as its whole environment, with the sanitizers' settings of the
  // test (ASAN_OPTIONS and the like) where set. False when it cannot be started.
  bool Start(const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment);

  // Ends the program's standard input.
  void CloseInput();
  // Asks the program to stop (SIGTERM).
  void Terminate();
  // Waits for the program's end, at most `timeoutMs`: its exit status, or -1 when it
  // has not ended (or ended by a signal). Once it has ended, Lines() holds all it wrote.
  int Wait(int timeoutMs);

  // Waits until the stream holds at least `count` lines for which `accept` is true (all
  // lines when it is empty), at most `timeoutMs`, or until the stream has ended.
  // True when that many were seen.
  template <typename Accept>
  bool WaitForLines(Stream stream, std::size_t count, int timeoutMs, Accept accept);
  // The complete lines of a stream so far.
  std::vector<std::string> Lines(Stream stream);

 private:
  struct Collected {
    std::vector<std::string> lines;
    bool ended = false;
  };
  void Collect(int descriptor, Stream stream);

  int pid_ = -1;
  int exitStatus_ = -1;
  int input_ = -1;
  std::thread collectors_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  Collected collected_[2];
};

template <typename Accept>
bool ChildProgram::WaitForLines(Stream stream, std::size_t count, int timeoutMs,
                                Accept accept) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto enough = [&] {
    std::size_t seen = 0;
    for (const std::string& line : collected_[stream].lines) seen += accept(line) ? 1 : 0;
    return seen >= count;
  };
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return enough() || collected_[stream].ended; });
  return enough();
}

}  // namespace test_support
