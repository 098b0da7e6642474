// The program entry: the start line, the options, and the dispatch to one mode.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "shell/long_options.h"

namespace gw::shell {

// What the options chose besides the mode, as they stand when the mode starts: handed to
// it, so that no mode reads the option state.
struct ChosenOptions {
  int debugFlag = 0;  // the option d
  LongOptions longOptions;
};

// The modes the entry can start; main() wires the real ones, tests record calls.
struct Modes {
  std::function<std::uint32_t(const ChosenOptions& options, const char* user,
                              const char* password)>
      getCertificate;
  std::function<void(const ChosenOptions& options, int maxSizeIn, int maxReturnSize,
                     int numThreads)>
      runPingTest;
  std::function<void(const ChosenOptions& options, const char* userName, const char* password,
                     int maxSizeIn, int maxReturnSize, int numThreads)>
      runPingTestAs;
  std::function<int(const ChosenOptions& options, int showCommand)> createMainWindow;
  std::function<int()> runMainWindowLoop;
  std::function<void(const char* caption, const char* text)> showMessageBox;
  // --status: reports what the machine has and returns the exit code.
  std::function<int(const ChosenOptions& options)> showStatus;
  // Standard output and standard error.
  std::function<void(std::string_view text)> writeOutput;
  std::function<void(std::string_view text)> writeError;
};

// Exit code of a command line the program cannot act on (a wrong long option).
inline constexpr int kUsageError = 2;

// The environment variable a /t password of "-" is read from.
inline constexpr const char* kPasswordVariable = "GATEWRIGHT_PASSWORD";

// Runs the program for one argument vector and returns its exit code (the system keeps
// the low byte). Option state lives in g_optionParser, g_debugFlag and g_longOptions; the
// mode that runs is handed what they chose.
// Long options are taken out of argv first; a wrong one ends the run with kUsageError.
int GatewrightMain(int argc, char** argv, const Modes& modes);

}  // namespace gw::shell
