// GatewrightMain: the start line, the options and the dispatch to one mode.
#include "shell/entry.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/environment.h"
#include "platform/path.h"
#include "shell/long_options.h"
#include "shell/options.h"
#include "shell/trace_log.h"

namespace gw::shell {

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

ChosenOptions Chosen() { return ChosenOptions{g_debugFlag, g_longOptions}; }

int UsageError(const Modes& modes, const std::string& problem) {
  modes.writeError("gatewright: " + problem + " (gatewright --help lists the options)\n");
  return kUsageError;
}

// The ping test reads fixed positions of the whole vector, wherever the letter stood.
int RunPing(int argc, char** argv, const Modes& modes) {
  if (argc != 5 && argc != 7) {
    modes.showMessageBox(kCaption, kPingUsage);
    return 0;
  }
  const int maxSizeIn = ToInteger(argv[2]);
  const int maxReturnSize = ToInteger(argv[3]);
  const int numThreads = ToInteger(argv[4]);
  if (argc == 7) {
    // A password of "-" comes from the environment, so that it never shows in the
    // process list.
    char password[platform::kPathSize] = {};
    const char* given = argv[6];
    if (std::strcmp(given, "-") == 0) {
      if (!platform::GetEnvironmentText(kPasswordVariable, password, sizeof password)) {
        return UsageError(modes, std::string("the password \"-\" needs ") + kPasswordVariable);
      }
      given = password;
    }
    modes.runPingTestAs(Chosen(), argv[5], given, maxSizeIn, maxReturnSize, numThreads);
  } else {
    modes.runPingTest(Chosen(), maxSizeIn, maxReturnSize, numThreads);
  }
  return 0;
}

// The name the program was started under, without its folder.
const char* ProgramName(const char* argv0) {
  if (argv0 == nullptr || argv0[0] == '\0') return "gatewright";
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

}  // namespace

int GatewrightMain(int argc, char** argv, const Modes& modes) {
  TraceLog::Printf(LOG_STAMPED_LINE, "Gatewright Started with 1st param:  %s",
                   argc > 1 ? argv[1] : "no params");

  std::string problem;
  argc = TakeLongOptions(argc, argv, g_longOptions, problem);
  if (argc < 0) return UsageError(modes, problem);
  const LongOptions& longOptions = g_longOptions;
  if (longOptions.help) {
    modes.writeOutput(LongUsage(ProgramName(argv[0])));
    return 0;
  }
  if (longOptions.version) {
    modes.writeOutput(std::string("gatewright ") + GATEWRIGHT_VERSION + "\n");
    return 0;
  }
  if (longOptions.status) {
    if (longOptions.renewWithinDays >= 0) return UsageError(modes, "--renew-within goes with /r");
    return modes.showStatus(Chosen());
  }

  for (;;) {
    switch (GetOption(argc, argv, ":hdrt")) {
      case 'd':
        g_debugFlag = 1;
        break;
      case 'h':
        modes.showMessageBox(kCaption, kUsage);
        return 0;
      case 'r':
        return static_cast<int>(modes.getCertificate(Chosen(), nullptr, nullptr));
      case 't':
        if (longOptions.renewWithinDays >= 0) {
          return UsageError(modes, "--renew-within goes with /r");
        }
        return RunPing(argc, argv, modes);
      case -1:
        // The window has no standard output to answer on.
        if (longOptions.json) return UsageError(modes, "--json goes with /r, /t or --status");
        if (longOptions.renewWithinDays >= 0) {
          return UsageError(modes, "--renew-within goes with /r");
        }
        if (!modes.createMainWindow(Chosen(), kShowNormal)) return 0;
        return modes.runMainWindowLoop();
      default:
        break;  // unknown letters are ignored
    }
  }
}

}  // namespace gw::shell
