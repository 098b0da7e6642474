// The gatewright program: the shell's entry wired to the real modes (certificate request,
// ping test, main window, message box).
#include "conntest/ping_progress.h"
#include "conntest/ping_runner.h"
#include "enrol/certificate_wait_line.h"
#include "enrol/get_certificate.h"
#include "platform/message_box.h"
#include "platform/terminal.h"
#include "shell/entry.h"
#include "shell/live_line.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  UseDesktopMessageBoxes();
  // A person at a terminal sees how the certificate wait of /r and the ping test of /t go
  // on standard error, and the ping test's summary on standard output; without a terminal
  // nothing. The window's Send shows nothing there. Never destroyed: ping threads the
  // runner gave up on may still report while the process ends. Held by a static, so that
  // the leak checker sees it kept rather than lost.
  static LiveLine* const progressLine = new LiveLine;
  if (progressLine->Enabled()) {
    SetPingObserver(new PingProgress(*progressLine, [](std::string_view text) {
      platform::WriteToStream(platform::StandardStream::Output, text);
    }));
  }
  const auto requestCertificate = [](const char* user, const char* password) {
    ShowCertificateWait(progressLine);
    return GetCertificate(user, password);
  };

  const Modes modes{requestCertificate, RunPingTest,       RunPingTestAs,
                    CreateMainWindow,   RunMainWindowLoop, [](const char* caption, const char* text) {
                      platform::ShowMessageBox(caption, text);
                    }};
  return GatewrightMain(argc, argv, modes);
}
