// A program run by a test under a pseudo-terminal (forkpty), as a person at a terminal
// runs it: its standard input, output and error are the terminal, whose bytes the test
// reads as they come and answers by typing.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test_support {

class PseudoTerminalProgram {
 public:
  PseudoTerminalProgram() = default;
  // A program still running is killed; the reader is joined.
  ~PseudoTerminalProgram();
  PseudoTerminalProgram(const PseudoTerminalProgram&) = delete;
  PseudoTerminalProgram& operator=(const PseudoTerminalProgram&) = delete;

  // Starts arguments[0] (a path) with the rest as arguments and `environment` as its whole
  // environment, on a new terminal. False when it cannot be started.
  bool Start(const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment);
  // Types `text` at the terminal.
  bool Type(std::string_view text);
  // Waits until the terminal has shown `text`, at most `timeoutMs`; true when it has.
  bool WaitFor(std::string_view text, int timeoutMs);
  // Waits for the program's end, at most `timeoutMs`: its exit status, or -1.
  int Wait(int timeoutMs);
  // Everything the terminal has shown so far (line ends as the terminal makes them: CR LF).
  std::string Shown();

 private:
  void Read();

  int pid_ = -1;
  int terminal_ = -1;
  int exitStatus_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string shown_;
  bool ended_ = false;
};

}  // namespace test_support
