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

namespace gw::app {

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
int RequestCertificate(const shell::ChosenOptions& chosen, console::LiveLine* progressLine) {
  const shell::LongOptions& options = chosen.longOptions;
  enrol::CertificateRequestContext context;
  context.debugFlag = chosen.debugFlag;
  if (options.renewWithinDays >= 0) {
    const enrol::MachineStatus status = enrol::GatherMachineStatus();
    if (enrol::CertificateGoodFor(status, options.renewWithinDays)) {
      shell::TraceLog::Printf(
          shell::LOG_STAMPED_LINE, "GetCertificate() Not run: %s",
          console::RenewalNotDueReason(status, options.renewWithinDays).c_str());
      WriteOutputOrError(options.json, console::RenewalNotDueJson(status, options.renewWithinDays),
                         console::RenewalNotDueLine(status, options.renewWithinDays));
      return 0;
    }
    // The status has loaded the gateway settings: the upload takes their proxy. Without
    // them /r connects directly.
    context.proxy = status.gateway.proxy;
  }
  // A renewal runs where the agent has a certificate to lose: a failed one puts it back.
  if (options.renewWithinDays >= 0) context.earlierFiles = enrol::EarlierFiles::RestoredOnFailure;
  context.waitObserver = console::ShowCertificateWait(progressLine);
  const enrol::CertificateOutcome outcome = enrol::RetrieveCertificate(context, nullptr, nullptr);
  const std::string logPath = shell::TraceLog::Process().GetPath();
  WriteOutputOrError(options.json,
                     console::CertificateResultJson(outcome, logPath, platform::SecondsSince1970()),
                     console::CertificateResultLine(outcome, logPath));
  return console::ExitCodeOf(outcome.result);
}

// The message boxes of the modes without a window: the window's Qt dialogs when a desktop
// display can be opened, else the terminal's. Decided at the first box, so that a mode
// that shows none never asks for the display nor loads the window module.
void UseDesktopMessageBoxes() {
  platform::SetMessageBoxPresenter(
      [](const char* caption, const char* text, platform::MessageBoxButtons buttons) {
        static const platform::MessageBoxPresenter terminal =
            platform::TerminalMessageBoxPresenter(std::cin, std::cout);
        static const platform::MessageBoxPresenter desktop = ui::DesktopMessageBoxPresenter();
        return desktop ? desktop(caption, text, buttons) : terminal(caption, text, buttons);
      });
}

int ShowStatus(const shell::ChosenOptions& chosen) {
  const enrol::MachineStatus status = enrol::GatherMachineStatus();
  WriteOutput(chosen.longOptions.json ? console::StatusJson(status) : console::StatusText(status));
  return console::StatusExitCode(status);
}

// The observer of the ping test: its progress on `line`, its report on standard output.
// Never destroyed: ping threads the runner gave up on may still report while the process
// ends. Held by a static, so that the leak checker sees it kept rather than lost.
conntest::PingObserver* ShowPingProgress(const shell::ChosenOptions& chosen,
                                         console::LiveLine& line) {
  static console::PingProgress* progress = nullptr;
  const bool json = chosen.longOptions.json;
  progress = new console::PingProgress(line, [json](const conntest::PingReport& report) {
    WriteOutput(json ? console::PingReportJson(report) : conntest::DescribePingReport(report));
  });
  return progress;
}

// The program: every mode wired to what it shows and to the window's message boxes.
int RunGatewright(int argc, char** argv) {
  UseDesktopMessageBoxes();
  // A person at a terminal sees how the certificate wait of /r and the ping test of /t go
  // on standard error; without a terminal nothing. The window's Send shows nothing there.
  // The ping test's report goes to standard output in any case. Never destroyed: ping
  // threads the runner gave up on may still report while the process ends. Held by a
  // static, so that the leak checker sees it kept rather than lost.
  static console::LiveLine* const progressLine = new console::LiveLine;

  shell::Modes modes;
  modes.getCertificate = [](const shell::ChosenOptions& options, const char*, const char*) {
    return static_cast<std::uint32_t>(RequestCertificate(options, progressLine));
  };
  // With --json standard output holds the report alone: the box of the test goes to
  // standard error.
  const auto boxesForJson = [](const shell::ChosenOptions& options) {
    if (options.longOptions.json) {
      platform::SetMessageBoxPresenter(platform::TerminalMessageBoxPresenter(std::cin, std::cerr));
    }
  };
  modes.runPingTest = [boxesForJson](const shell::ChosenOptions& options, int maxSizeIn,
                                     int maxReturnSize, int numThreads) {
    boxesForJson(options);
    conntest::RunPingTest(maxSizeIn, maxReturnSize, numThreads,
                          ShowPingProgress(options, *progressLine));
  };
  modes.runPingTestAs = [boxesForJson](const shell::ChosenOptions& options, const char* user,
                                       const char* password, int maxSizeIn, int maxReturnSize,
                                       int numThreads) {
    boxesForJson(options);
    conntest::RunPingTestAs(user, password, maxSizeIn, maxReturnSize, numThreads,
                            ShowPingProgress(options, *progressLine));
  };
  modes.createMainWindow = [](const shell::ChosenOptions& options, int showCommand) {
    platform::ReleaseOwnConsole();
    return ui::CreateMainWindow(showCommand, options.debugFlag);
  };
  modes.runMainWindowLoop = ui::RunMainWindowLoop;
  modes.showMessageBox = [](const char* caption, const char* text) {
    platform::ShowInformation(caption, text);
  };
  modes.showStatus = ShowStatus;
  modes.writeOutput = WriteOutput;
  modes.writeError = WriteError;
  return shell::GatewrightMain(argc, argv, modes);
}

}  // namespace
}  // namespace gw::app

int main(int argc, char** argv) { return gw::app::RunGatewright(argc, argv); }
