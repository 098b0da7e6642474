// The window module's entry: starts the toolkit, makes the main window from the resource
// module of the display language, and runs the window until it closes.
#include <QApplication>
#include <memory>

#include "enrol/get_certificate.h"
#include "platform/message_box.h"
#include "platform/module_names.h"
#include "platform/process.h"
#include "shell/resource_module.h"
#include "ui/qt/main_window_widgets.h"
#include "ui/qt/qt_message_box.h"
#include "ui/qt/toolkit_translation.h"
#include "ui/relay_diagnostics.h"
#include "ui/window_module.h"
#include "ui/working_logic.h"

namespace gw::ui {

namespace {

// The toolkit keeps references to these for its whole life.
int g_argc = 1;
char g_programName[] = "gatewright";
char* g_argv[] = {g_programName, nullptr};

std::unique_ptr<QApplication> g_application;
std::unique_ptr<MainWindow> g_mainWindow;
std::unique_ptr<KeyFilterHook> g_keyFilter;

// A certificate request still runs on its worker and cannot be stopped: its files are
// left as a failed request leaves them and the process ends without waiting for it.
void AbandonRequestAndEnd() {
  enrol::AbandonCertificateRequest();
  platform::EndProcessNow(0);
}

int CreateWindow(int /*showCommand*/, int debugFlag) {
  const shell::ResourceModule* resources =
      shell::LoadResourceModule(platform::kSatelliteModuleSuffix, nullptr);
  g_application = std::make_unique<QApplication>(g_argc, g_argv);
  QApplication::setQuitOnLastWindowClosed(false);
  TranslateToolkit(*resources);
  platform::SetMessageBoxPresenter(QtBoxPresenter());
  g_mainWindow = MainWindow::Create(
      {resources, enrol::GetCertificate, MakeRelayDiagnostics(), AbandonRequestAndEnd, debugFlag});
  if (g_mainWindow == nullptr) return 0;
  g_mainWindow->SetClosedHandler([](int exitCode) { QCoreApplication::exit(exitCode); });
  g_keyFilter = std::make_unique<KeyFilterHook>(*g_mainWindow);
  g_mainWindow->show();
  g_mainWindow->activateWindow();
  return 1;
}

int RunLoop() {
  const int code = QApplication::exec();
  // A test's answer may be minutes away: its workers are stopped, not waited out.
  CancelWorkingThreads();
  WaitForWorkingThreads();
  g_keyFilter.reset();
  g_mainWindow.reset();
  platform::SetMessageBoxPresenter({});
  UntranslateToolkit();
  g_application.reset();
  return code;
}

// A box of a mode without a window: the toolkit starts for it and ends with it, so that
// nothing of it is left for the process's exit to tear down.
platform::MessageBoxAnswer ShowBox(const char* caption, const char* text,
                                   platform::MessageBoxButtons buttons) {
  if (QApplication::instance() != nullptr) return QtBoxPresenter()(caption, text, buttons);
  const QApplication application(g_argc, g_argv);
  return QtBoxPresenter()(caption, text, buttons);
}

constexpr WindowModuleEntry kEntry{CreateWindow, RunLoop, ShowBox};

}  // namespace

extern "C" __attribute__((visibility("default"))) const WindowModuleEntry*
gatewright_window_entry() {
  return &kEntry;
}

}  // namespace gw::ui
