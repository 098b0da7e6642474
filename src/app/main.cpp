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
int RequestCertificate(const ChosenOptions& chosen, LiveLine* progressLine) {
  const LongOptions& options = chosen.longOptions;
  CertificateRequestContext context;
  context.debugFlag = chosen.debugFlag;
  if (options.renewWithinDays >= 0) {
    const MachineStatus status = GatherMachineStatus();
    if (CertificateGoodFor(status, options.renewWithinDays)) {
      TraceLog::Printf(LOG_STAMPED_LINE, "GetCertificate() Not run: %s",
                       RenewalNotDueReason(status, options.renewWithinDays).c_str());
      WriteOutputOrError(options.json, RenewalNotDueJson(status, options.renewWithinDays),
                         RenewalNotDueLine(status, options.renewWithinDays));
      return 0;
    }
    // The status has loaded the gateway settings: the upload takes their proxy. Without
    // them /r connects directly.
    context.proxy = status.gateway.proxy;
  }
  // A renewal runs where the agent has a certificate to lose: a failed one puts it back.
  if (options.renewWithinDays >= 0) context.earlierFiles = EarlierFiles::RestoredOnFailure;
  context.waitObserver = ShowCertificateWait(progressLine);
  const CertificateOutcome outcome = RetrieveCertificate(context, nullptr, nullptr);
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

int ShowStatus(const ChosenOptions& chosen) {
  const MachineStatus status = GatherMachineStatus();
  WriteOutput(chosen.longOptions.json ? StatusJson(status) : StatusText(status));
  return StatusExitCode(status);
}

// The observer of the ping test: its progress on `line`, its report on standard output.
// Never destroyed: ping threads the runner gave up on may still report while the process
// ends. Held by a static, so that the leak checker sees it kept rather than lost.
PingObserver* ShowPingProgress(const ChosenOptions& chosen, LiveLine& line) {
  static PingProgress* progress = nullptr;
  const bool json = chosen.longOptions.json;
  progress = new PingProgress(line, [json](const PingReport& report) {
    WriteOutput(json ? PingReportJson(report) : DescribePingReport(report));
  });
  return progress;
}

}  // namespace

int main(int argc, char** argv) {
  UseDesktopMessageBoxes();
  // A person at a terminal sees how the certificate wait of /r and the ping test of /t go
  // on standard error; without a terminal nothing. The window's Send shows nothing there.
  // The ping test's report goes to standard output in any case. Never destroyed: ping
  // threads the runner gave up on may still report while the process ends. Held by a
  // static, so that the leak checker sees it kept rather than lost.
  static LiveLine* const progressLine = new LiveLine;

  Modes modes;
  modes.getCertificate = [](const ChosenOptions& options, const char*, const char*) {
    return static_cast<std::uint32_t>(RequestCertificate(options, progressLine));
  };
  // With --json standard output holds the report alone: the box of the test goes to
  // standard error.
  const auto boxesForJson = [](const ChosenOptions& options) {
    if (options.longOptions.json) {
      platform::SetMessageBoxPresenter(platform::TerminalMessageBoxPresenter(std::cin, std::cerr));
    }
  };
  modes.runPingTest = [boxesForJson](const ChosenOptions& options, int maxSizeIn,
                                     int maxReturnSize, int numThreads) {
    boxesForJson(options);
    RunPingTest(maxSizeIn, maxReturnSize, numThreads, ShowPingProgress(options, *progressLine));
  };
  modes.runPingTestAs = [boxesForJson](const ChosenOptions& options, const char* user,
                                       const char* password, int maxSizeIn, int maxReturnSize,
                                       int numThreads) {
    boxesForJson(options);
    RunPingTestAs(user, password, maxSizeIn, maxReturnSize, numThreads,
                  ShowPingProgress(options, *progressLine));
  };
  modes.createMainWindow = [](const ChosenOptions& options, int showCommand) {
    return CreateMainWindow(showCommand, options.debugFlag);
  };
  modes.runMainWindowLoop = RunMainWindowLoop;
  modes.showMessageBox = [](const char* caption, const char* text) {
    platform::ShowInformation(caption, text);
  };
  modes.showStatus = ShowStatus;
  modes.writeOutput = WriteOutput;
  modes.writeError = WriteError;
  return GatewrightMain(argc, argv, modes);
}
