// The main window over widgets: dialog 129 with its tab control, the two pages on it,
// closing with the question about unsaved settings, and the Tab-key filters.
#pragma once

#include <QObject>
#include <memory>

#include "ui/certificate_page_logic.h"
#include "ui/gateway_page_logic.h"
#include "ui/qt/template_dialog.h"

class QKeyEvent;
class QTabWidget;
namespace gw::conntest {
class ConnectionTest;
}  // namespace gw::conntest
namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

class WorkingDiagnostics;

// What the window works with; the program passes its real ones, tests their own.
struct MainWindowServices {
  const shell::ResourceModule* resources;
  CertificateRequest getCertificate;
  std::shared_ptr<WorkingDiagnostics> diagnostics;
  // When the user stops waiting for a certificate request and closes the window: leaves
  // the files as a failed request does and ends the process, which cannot wait for the
  // request (the program's); a test's records the call.
  std::function<void()> abandonRequest;
  int debugFlag = 0;  // the option d, for the certificate requests of Send
};

class MainWindow : public TemplateDialog, private CertificatePageHost {
 public:
  // Null when the resources lack dialog 129.
  static std::unique_ptr<MainWindow> Create(const MainWindowServices& services);
  ~MainWindow() override;

  // Page 0 (certificate request) and page 1 (gateway information); null when missing.
  TemplateDialog* Page(int index) const { return pages_[index]; }
  TemplateDialog* CurrentPage() const { return currentPage_; }
  QTabWidget* Tabs() const;
  const UnsavedSettings& Unsaved() const { return unsaved_; }

  // The close procedure of Close and of the cancel command: true when the window closed.
  // The window is then hidden and `onClosed` is called with the exit code 0, for the loop
  // to end with.
  bool TryClose();
  // A close request while a certificate request runs: asks whether to stop waiting, then
  // as TryClose; when the window closed, the request is abandoned (abandonRequest).
  void TryCloseWhileWaiting();
  void SetClosedHandler(std::function<void(int exitCode)> onClosed) {
    onClosed_ = std::move(onClosed);
  }

  // The window's Tab key, Enter and Esc: true when the key was handled.
  bool FilterKey(QKeyEvent* event);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainWindow(const DialogTemplate& dialog, const MainWindowServices& services);
  void AddPage(int index, int dialogId, int labelId);
  void OnTabChanged(int index);
  void OnPageCommand(TemplateDialog* page, int id, int code);
  bool PageKeyFilter(TemplateDialog* page, QKeyEvent* event);
  bool MainKeyFilter(QKeyEvent* event);

  // CertificatePageHost.
  void ShowWaitCursor() override;
  void RestoreCursor() override;
  void RunBlocking(const std::function<void()>& work) override;
  void RunWorkingDialog(std::shared_ptr<conntest::ConnectionTest> test) override;

  MainWindowServices services_;
  TemplateDialog* pages_[2] = {nullptr, nullptr};
  TemplateDialog* currentPage_ = nullptr;
  UnsavedSettings unsaved_;
  std::unique_ptr<CertificatePageLogic> certificateLogic_;
  std::unique_ptr<GatewayPageLogic> gatewayLogic_;
  bool closed_ = false;
  std::function<void(int)> onClosed_;
};

// Hands every key press of the application to the main window's filters first, as the
// message loop offers each message to the filters before dispatching it.
class KeyFilterHook : public QObject {
 public:
  explicit KeyFilterHook(MainWindow& window);
  ~KeyFilterHook() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow& window_;
};

}  // namespace gw::ui
