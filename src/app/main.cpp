// The gatewright program: the shell's entry wired to the real modes (certificate request,
// ping test, status, main window, message box) and to what the command line shows of them.
#include <iostream>

#include "conntest/ping_runner.h"
#include "console/certificate_report.h"
#include "console/certificate_wait_line.h"
#include "console/live_line.h"
#include "console/ping_progress.h"
#include "console/ping_report.h"
#include "console/status_report.h"
#include "enrol/get_certificate.h"
#include "enrol/machine_status.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/terminal.h"
#include "shell/entry.h"
#include "shell/long_options.h"
#include "shell/trace_log.h"
#include "ui/main_window.h"

namespace {

void WriteOutput(std::string_view text) {
  platform::WriteToStream(platform::StandardStream::Output, text);
}

void WriteError(std::string_view text) {
  platform::WriteToStream(platform::StandardStream::Error, text);
}

// With --json the object on standard output, else the line on standard error.
void WriteOutputOrError(bool json, std::string_view object, std::string_view line) {
  if (json) {
    WriteOutput(object);
  } else {
    WriteError(line);
  }
}

// /r: the certificate request, unless --renew-within finds the present certificate good
// for long enough; then the result line on standard error, or the JSON object.
int RequestCertificate(LiveLine* progressLine) {
  const LongOptions& options = g_longOptions;
  if (options.renewWithinDays >= 0) {
    const MachineStatus status = GatherMachineStatus();
    if (CertificateGoodFor(status, options.renewWithinDays)) {
      TraceLog::Printf(LOG_STAMPED_LINE, "GetCertificate() Not run: %s",
                       RenewalNotDueReason(status, options.renewWithinDays).c_str());
      WriteOutputOrError(options.json, RenewalNotDueJson(status, options.renewWithinDays),
                         RenewalNotDueLine(status, options.renewWithinDays));
      return 0;
    }
  }
  ShowCertificateWait(progressLine);
  // A renewal runs where the agent has a certificate to lose: a failed one puts it back.
  const CertificateOutcome outcome =
      RetrieveCertificate(nullptr, nullptr,
                          options.renewWithinDays >= 0 ? EarlierFiles::RestoredOnFailure
                                                       : EarlierFiles::LeftAside);
  const std::string logPath = TraceLog::Process().GetPath();
  WriteOutputOrError(options.json,
                     CertificateResultJson(outcome, logPath, platform::SecondsSince1970()),
                     CertificateResultLine(outcome, logPath));
  return ExitCodeOf(outcome.result);
}

// The message boxes of the modes without a window: the window's Qt dialogs when a desktop
// display can be opened, else the terminal's. Decided at the first box, so that a mode
// that shows none never asks for the display nor loads the window module.
void UseDesktopMessageBoxes() {
  platform::SetMessageBoxPresenter(
      [](const char* caption, const char* text, platform::MessageBoxButtons buttons) {
        static const platform::MessageBoxPresenter terminal =
            platform::TerminalMessageBoxPresenter(std::cin, std::cout);
        static const platform::MessageBoxPresenter desktop = DesktopMessageBoxPresenter();
        return desktop ? desktop(caption, text, buttons) : terminal(caption, text, buttons);
      });
}

int ShowStatus() {
  const MachineStatus status = GatherMachineStatus();
  WriteOutput(g_longOptions.json ? StatusJson(status) : StatusText(status));
  return StatusExitCode(status);
}

}  // namespace

int main(int argc, char** argv) {
  UseDesktopMessageBoxes();
  // A person at a terminal sees how the certificate wait of /r and the ping test of /t go
  // on standard error; without a terminal nothing. The window's Send shows nothing there.
  // The ping test's report goes to standard output in any case. Never destroyed: ping
  // threads the runner gave up on may still report while the process ends. Held by
  // statics, so that the leak checker sees them kept rather than lost.
  static LiveLine* const progressLine = new LiveLine;
  static PingProgress* const pingProgress =
      new PingProgress(*progressLine, [](const PingReport& report) {
        WriteOutput(g_longOptions.json ? PingReportJson(report) : DescribePingReport(report));
      });
  SetPingObserver(pingProgress);

  Modes modes;
  modes.getCertificate = [](const char*, const char*) {
    return static_cast<std::uint32_t>(RequestCertificate(progressLine));
  };
  // With --json standard output holds the report alone: the box of the test goes to
  // standard error.
  const auto boxesForJson = [] {
    if (g_longOptions.json) {
      platform::SetMessageBoxPresenter(platform::TerminalMessageBoxPresenter(std::cin, std::cerr));
    }
  };
  modes.runPingTest = [boxesForJson](int maxSizeIn, int maxReturnSize, int numThreads) {
    boxesForJson();
    RunPingTest(maxSizeIn, maxReturnSize, numThreads);
  };
  modes.runPingTestAs = [boxesForJson](const char* user, const char* password, int maxSizeIn,
                                       int maxReturnSize, int numThreads) {
    boxesForJson();
    RunPingTestAs(user, password, maxSizeIn, maxReturnSize, numThreads);
  };
  modes.createMainWindow = CreateMainWindow;
  modes.runMainWindowLoop = RunMainWindowLoop;
  modes.showMessageBox = [](const char* caption, const char* text) {
    platform::ShowInformation(caption, text);
  };
  modes.showStatus = ShowStatus;
  modes.writeOutput = WriteOutput;
  modes.writeError = WriteError;
  return GatewrightMain(argc, argv, modes);
}
