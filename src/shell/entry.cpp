// GatewrightMain: the start line, the options and the dispatch to one mode.
#include "shell/entry.h"

#include <climits>
#include <cstdlib>

#include "shell/options.h"
#include "shell/trace_log.h"

namespace {

constexpr const char* kCaption = "Gatewright";
constexpr const char* kUsage =
    "Gatewright.exe [/r] [/h] [/d]\n"
    "Gatewright.exe /t maxSizeIn maxReturnSize numThreads [userName] [password]";
constexpr const char* kPingUsage =
    "Gatewright.exe /t maxSizeIn maxReturnSize numThreads [userName] [password]";
constexpr int kShowNormal = 1;

// Leading blanks, an optional sign, the digits up to the first other character; 0 when
// there are none. Values beyond int saturate instead of overflowing.
int ToInteger(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The ping test reads fixed positions of the whole vector, wherever the letter stood.
void RunPing(int argc, char** argv, const Modes& modes) {
  if (argc != 5 && argc != 7) {
    modes.showMessageBox(kCaption, kPingUsage);
    return;
  }
  const int maxSizeIn = ToInteger(argv[2]);
  const int maxReturnSize = ToInteger(argv[3]);
  const int numThreads = ToInteger(argv[4]);
  if (argc == 7) {
    modes.runPingTestAs(argv[5], argv[6], maxSizeIn, maxReturnSize, numThreads);
  } else {
    modes.runPingTest(maxSizeIn, maxReturnSize, numThreads);
  }
}

}  // namespace

int GatewrightMain(int argc, char** argv, const Modes& modes) {
  TraceLog::Printf(3, "Gatewright Started with 1st param:  %s", argc > 1 ? argv[1] : "no params");

  for (;;) {
    switch (GetOption(argc, argv, ":hdrt")) {
      case 'd':
        g_debugFlag = 1;
        break;
      case 'h':
        modes.showMessageBox(kCaption, kUsage);
        return 0;
      case 'r':
        return static_cast<int>(modes.getCertificate(nullptr, nullptr));
      case 't':
        RunPing(argc, argv, modes);
        return 0;
      case -1:
        if (!modes.createMainWindow(kShowNormal)) return 0;
        return modes.runMainWindowLoop();
      default:
        break;  // unknown letters are ignored
    }
  }
}
