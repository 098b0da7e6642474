// The program entry: the start line, the options, and the dispatch to one mode.
#pragma once

#include <cstdint>
#include <functional>

// The modes the entry can start; main() wires the real ones, tests record calls.
struct Modes {
  std::function<std::uint32_t(const char* user, const char* password)> getCertificate;
  std::function<void(int maxSizeIn, int maxReturnSize, int numThreads)> runPingTest;
  std::function<void(const char* userName, const char* password, int maxSizeIn, int maxReturnSize,
                     int numThreads)>
      runPingTestAs;
  std::function<int(int showCommand)> createMainWindow;
  std::function<int()> runMainWindowLoop;
  std::function<void(const char* caption, const char* text)> showMessageBox;
};

// Runs the program for one argument vector and returns its exit code (the system keeps
// the low byte). Option state lives in g_optionParser and g_debugFlag.
int GatewrightMain(int argc, char** argv, const Modes& modes);
