// The Working dialog's widgets, fed by its logic's workers.
#include "ui/qt/working_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <mutex>

#include "conntest/connection_test_exchange.h"
#include "ui/qt/template_dialog.h"
#include "ui/resource_ids.h"
#include "ui/working_logic.h"

namespace gw::ui {

namespace {

// What the workers and the dialog share: the dialog while it exists. A worker's call is
// posted to the dialog's thread under the lock, so the dialog cannot go in between; once
// it has gone, calls are dropped, and calls already posted go with it.
struct DialogLink {
  std::mutex lock;
  TemplateDialog* dialog = nullptr;

  template <typename Change>
  void Post(Change change) {
    const std::lock_guard<std::mutex> guard(lock);
    if (dialog == nullptr) return;
    TemplateDialog* target = dialog;
    QMetaObject::invokeMethod(target, [target, change] { change(*target); },
                              Qt::QueuedConnection);
  }
};

class LinkedView : public WorkingView {
 public:
  explicit LinkedView(std::shared_ptr<DialogLink> link) : link_(std::move(link)) {}
  void SetText(const char* text) override {
    link_->Post([value = std::string(text)](TemplateDialog& d) {
      d.SetText(IDC_WORKING_TEXT, value.c_str());
    });
  }
  void SetLabel(const char* text) override {
    link_->Post([value = std::string(text)](TemplateDialog& d) {
      d.SetText(IDC_WORKING_LABEL, value.c_str());
    });
  }
  void EnableClose(bool enabled) override {
    link_->Post([enabled](TemplateDialog& d) { d.Enable(IDC_WORKING_CLOSE, enabled); });
  }

 private:
  std::shared_ptr<DialogLink> link_;
};

// The modal frame around the template's controls. Esc and the window manager's close
// request act as the Close button, and only while it is enabled.
class WorkingFrame : public QDialog {
 public:
  WorkingFrame(QWidget* owner, const DialogTemplate& dialog)
      : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
        content_(new TemplateDialog(dialog, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setWindowTitle(content_->windowTitle());
    setFixedSize(content_->size());
    setModal(true);
  }

  TemplateDialog& Content() { return *content_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      if (content_->IsEnabled(IDC_WORKING_CLOSE)) content_->Command(IDC_WORKING_CLOSE, BN_CLICKED);
      return;
    }
    QDialog::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (content_->IsEnabled(IDC_WORKING_CLOSE)) content_->Command(IDC_WORKING_CLOSE, BN_CLICKED);
  }

 private:
  TemplateDialog* content_;
};

}  // namespace

bool RunWorkingDialog(QWidget* owner, const shell::ResourceModule& resources,
                      std::shared_ptr<conntest::ConnectionTest> test,
                      std::shared_ptr<WorkingDiagnostics> diagnostics) {
  const DialogTemplate* dialog = FindDialogTemplate(resources, IDD_WORKING);
  if (dialog == nullptr) return false;
  WorkingFrame frame(owner, *dialog);
  TemplateDialog& content = frame.Content();
  content.SetCommandHandler([&frame, test, diagnostics](int id, int code) {
    if (id != IDC_WORKING_CLOSE || code != BN_CLICKED) return;
    // A request that has not gone out yet never will: no file may appear after this.
    if (!test->WaitUntilSent(0)) test->Cancel();
    diagnostics->Delete(*test);
    frame.done(0);
  });
  if (auto* close = qobject_cast<QPushButton*>(content.Control(IDC_WORKING_CLOSE))) {
    close->setFocus();
  }
  if (owner != nullptr) {
    const QRect over = owner->window()->frameGeometry();
    frame.move(over.center() - QPoint(frame.width() / 2, frame.height() / 2));
  }

  auto link = std::make_shared<DialogLink>();
  link->dialog = &content;
  StartWorkingThreads(std::move(test), std::move(diagnostics), std::make_shared<LinkedView>(link),
                      resources);
  frame.exec();
  {
    const std::lock_guard<std::mutex> guard(link->lock);
    link->dialog = nullptr;
  }
  // The keyboard goes back to the window (a desktop without a window manager leaves it
  // nowhere).
  if (owner != nullptr) owner->window()->activateWindow();
  return true;
}

}  // namespace gw::ui
