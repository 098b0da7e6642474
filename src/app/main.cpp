// The gatewright program: the shell's entry wired to the real modes (certificate request,
// ping test, main window, message box).
#include "conntest/ping_runner.h"
#include "enrol/get_certificate.h"
#include "platform/message_box.h"
#include "shell/entry.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
  UseDesktopMessageBoxes();
  const Modes modes{GetCertificate,   RunPingTest,       RunPingTestAs,
                    CreateMainWindow, RunMainWindowLoop, [](const char* caption, const char* text) {
                      platform::ShowMessageBox(caption, text);
                    }};
  return GatewrightMain(argc, argv, modes);
}
