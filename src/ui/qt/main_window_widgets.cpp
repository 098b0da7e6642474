// The main window built from widgets: its tab control, pages, closing and Tab filters.
#include "ui/qt/main_window_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "gateway/gateway_settings.h"
#include "ui/main_window_logic.h"
#include "ui/qt/blocking_run.h"
#include "ui/qt/working_dialog.h"
#include "ui/resource_ids.h"

namespace gw::ui {

namespace {

constexpr int kTabLabelSize = 80;  // at most 79 bytes

// Stands in for a page that the resources lack: its texts are dropped.
class MissingPage : public DialogControls {
 public:
  // Writes an empty string, so callers reading a missing page see no text. A size of 0 leaves the
  // buffer untouched.
  void GetText(int, char* buffer, int size) const override {
    if (size > 0) buffer[0] = '\0';
  }
  void SetText(int, const char*) override {}
  void Enable(int, bool) override {}
  // Every control of a missing page reads as disabled and unchecked.
  bool IsEnabled(int) const override { return false; }
  bool IsChecked(int) const override { return false; }
  void Check(int) override {}
};

// The object has no state, so one instance serves any window. GatewayPageLogic gets it as the
// certificate page when page 0 is missing, and its updates of the gateway line go nowhere.
MissingPage g_missingPage;

// Linear search by pointer identity. It returns -1 when the widget is not among the controls,
// which NextTabStop reads as starting before the first control.
int IndexOf(const std::vector<QWidget*>& controls, const QWidget* control) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i] == control) return static_cast<int>(i);
  }
  return -1;
}

// A QTabWidget gets its focus on its tab bar rather than on the widget itself.
void FocusControl(QWidget* control, Qt::FocusReason reason) {
  if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
    tabs->tabBar()->setFocus(reason);
  } else {
    control->setFocus(reason);
  }
}

// Focus into a dialog: its first control that takes the focus by Tab, else the dialog.
void FocusFirst(TemplateDialog& dialog) {
  // With from -1, the search starts before index 0. For items [not a tab stop, tab stop], it
  // returns 1; -1 means the dialog has no tab stop.
  const int first = NextTabStop(dialog.TabItems(), -1, false, true);
  if (first >= 0) {
    FocusControl(dialog.Controls()[first], Qt::TabFocusReason);
  } else {
    dialog.setFocus(Qt::TabFocusReason);
  }
}

// Shift and the keypad flag are allowed, so Shift+Tab counts. Any other modifier (Ctrl+Tab,
// Alt+Tab) returns false and the key is left to Qt.
bool IsTabKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers others =
      event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && others == 0;
}

// Qt reports Shift+Tab either as Key_Backtab or as Key_Tab with Shift held, so both forms count as
// backwards.
bool IsBackwards(const QKeyEvent* event) {
  return event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) != 0;
}

}  // namespace

// The constructor is private, so this is the only way to build the window. It yields null before
// any widget exists when template IDD_MAIN is missing.
std::unique_ptr<MainWindow> MainWindow::Create(const MainWindowServices& services) {
  const DialogTemplate* dialog = FindDialogTemplate(*services.resources, IDD_MAIN);
  if (dialog == nullptr) return nullptr;
  return std::unique_ptr<MainWindow>(new MainWindow(*dialog, services));
}

// Order matters here: the pages must exist before the logic objects take them. Both logics share
// the one settings record. Command handlers are attached only after both Start calls have filled
// the fields.
MainWindow::MainWindow(const DialogTemplate& dialog, const MainWindowServices& services)
    : TemplateDialog(dialog, nullptr), services_(services) {
  // CustomizeWindowHint drops the default decorations, leaving only a title, a system menu and a
  // close button, with no minimize or maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The template's place is in dialog units; converting it with the window's font gives the pixel
  // top-left.
  const DialogUnits units(font());
  move(units.ToPixels(dialog.place).topLeft());

  AddPage(0, IDD_CERTIFICATE_PAGE, IDS_TAB_CERTIFICATE);
  AddPage(1, IDD_GATEWAY_PAGE, IDS_TAB_GATEWAY);
  gateway::GatewaySettings& settings = gateway::LoadGatewaySettings();
  // The tab widget opens on its first tab, so page 0 is current until currentChanged reports
  // otherwise.
  currentPage_ = pages_[0];

  DialogControls& certificatePage =
      pages_[0] != nullptr ? static_cast<DialogControls&>(*pages_[0]) : g_missingPage;
  if (pages_[0] != nullptr) {
    CertificatePageHost& host = *this;
    certificateLogic_ = std::make_unique<CertificatePageLogic>(
        *pages_[0], *services_.resources, host, settings, services_.debugFlag,
        services_.getCertificate);
    certificateLogic_->Start();
  }
  if (pages_[1] != nullptr) {
    gatewayLogic_ = std::make_unique<GatewayPageLogic>(*pages_[1], certificatePage, unsaved_,
                                                      settings);
    gatewayLogic_->Start();
  }
  for (TemplateDialog* page : pages_) {
    if (page == nullptr) continue;
    page->SetCommandHandler([this, page](int id, int code) { OnPageCommand(page, id, code); });
  }
  // Close, or the cancel command that Esc sends through FilterKey, ends in TryClose.
  SetCommandHandler([this](int id, int code) {
    if ((id == IDC_CLOSE || id == IDCANCEL) && code == BN_CLICKED) TryClose();
  });
  if (QTabWidget* tabs = Tabs()) {
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  }
  FocusFirst(*this);  // the tab control, once the window shows
}

MainWindow::~MainWindow() = default;

// Null when IDC_TABS is absent or is not a QTabWidget; every caller checks.
QTabWidget* MainWindow::Tabs() const { return qobject_cast<QTabWidget*>(Control(IDC_TABS)); }

void MainWindow::AddPage(int index, int dialogId, int labelId) {
  char label[kTabLabelSize];
  LoadResourceString(*services_.resources, labelId, label, kTabLabelSize);
  QTabWidget* tabs = Tabs();
  // Without a tab control, pages_[index] stays null and both the page and its logic are skipped.
  if (tabs == nullptr) return;
  const DialogTemplate* page = FindDialogTemplate(*services_.resources, dialogId);
  QWidget* content = nullptr;
  if (page != nullptr) {
    // The tab widget becomes the parent on addTab, and Qt deletes the page with it, so pages_
    // holds plain pointers.
    pages_[index] = new TemplateDialog(*page, tabs);
    content = pages_[index];
  } else {
    // The empty tab keeps tab indexes equal to page indexes 0 and 1, which OnTabChanged relies on.
    content = new QWidget(tabs);  // the tab stays empty
  }
  tabs->addTab(content, QString::fromUtf8(label));
}

void MainWindow::OnTabChanged(int index) {
  // Any other index, such as -1 when no tab remains, leaves the current page unchanged.
  if (index == 0 || index == 1) currentPage_ = pages_[index];
}

void MainWindow::OnPageCommand(TemplateDialog* page, int id, int code) {
  if (page == pages_[0] && certificateLogic_) certificateLogic_->OnCommand(id, code);
  if (page == pages_[1] && gatewayLogic_) gatewayLogic_->OnCommand(id, code);
}

// closed_ makes repeat calls return true without asking again or calling onClosed_ a second time.
// hide() sends no close event, so closeEvent is not re-entered.
bool MainWindow::TryClose() {
  if (closed_) return true;
  if (!ConfirmClose(unsaved_, *services_.resources)) return false;
  closed_ = true;
  hide();
  if (onClosed_) onClosed_(0);
  return true;
}

// The close box never closes the window directly; TryClose decides. Once the window is closed, any
// later close event is accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  event->ignore();
  TryClose();
}

bool MainWindow::FilterKey(QKeyEvent* event) {
  QWidget* focus = QApplication::focusWidget();
  // Keys aimed at other top-level windows, such as a message box, are not touched.
  if (focus == nullptr || focus->window() != this) return false;
  if (IsTabKey(event)) {
    return PageKeyFilter(currentPage_, event) || MainKeyFilter(event);
  }
  // Enter and Esc act on the page when the focus is inside it, otherwise on the main dialog.
  TemplateDialog* dialog = this;
  if (currentPage_ != nullptr && currentPage_->ControlHolding(focus) != nullptr) {
    dialog = currentPage_;
  }
  // Enter from the keypad carries KeypadModifier, so it still counts. Ctrl+Enter or Alt+Esc pass
  // through unhandled.
  if (event->modifiers() & ~Qt::KeypadModifier) return false;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    auto* button = qobject_cast<QPushButton*>(focus);
    if (button == nullptr) button = dialog->DefaultButton();
    // The key is consumed even when no enabled button exists, so Enter never reaches the focused
    // edit.
    if (button != nullptr && button->isEnabled()) button->click();
    return true;
  }
  if (event->key() == Qt::Key_Escape) {
    // On the main dialog this reaches the handler and TryClose; on a page it goes to that page's
    // logic.
    dialog->Command(IDCANCEL, BN_CLICKED);
    return true;
  }
  return false;
}

// Tab on the last tab stop of the page leaves it for the control after the tab control
// (Shift+Tab on the first: before it, or the window itself); inside the page, the page's
// own order.
bool MainWindow::PageKeyFilter(TemplateDialog* page, QKeyEvent* event) {
  if (page == nullptr) return false;
  QWidget* control = page->ControlHolding(QApplication::focusWidget());
  if (control == nullptr) return false;
  const bool backwards = IsBackwards(event);
  const int next = NextTabStop(page->TabItems(), IndexOf(page->Controls(), control), backwards,
                               false);
  if (next >= 0) {
    FocusControl(page->Controls()[next], backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
  }
  // Example: tab control at index 0 and Close at 1. Tab past the page's last stop lands on Close,
  // while Shift+Tab before its first stop gives neighbour -1, and the window itself takes the
  // focus.
  const int tabs = IndexOf(Controls(), Control(IDC_TABS));
  const int neighbour = backwards ? tabs - 1 : tabs + 1;
  if (tabs >= 0 && neighbour >= 0 && neighbour < static_cast<int>(Controls().size())) {
    FocusControl(Controls()[neighbour], backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  } else {
    setFocus(Qt::OtherFocusReason);
  }
  return true;
}

// Tab on the tab control goes into the page on show; other Tabs move through the window's
// own controls, round and round.
bool MainWindow::MainKeyFilter(QKeyEvent* event) {
  QWidget* focus = QApplication::focusWidget();
  QWidget* control = ControlHolding(focus);
  const bool backwards = IsBackwards(event);
  // Only a forward Tab enters the page, and only when the focus is on the tab control itself and
  // not already inside the page.
  if (!backwards && control != nullptr && control == Control(IDC_TABS) &&
      currentPage_ != nullptr && currentPage_->ControlHolding(focus) == nullptr) {
    FocusFirst(*currentPage_);
    return true;
  }
  // When the focus is on neither a main control nor the window, the key is left to Qt.
  if (control == nullptr && focus != this) return false;
  const int from = control != nullptr ? IndexOf(Controls(), control) : -1;
  const int next = NextTabStop(TabItems(), from, backwards, true);
  if (next < 0) return false;
  FocusControl(Controls()[next], backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  return true;
}

// Qt stacks override cursors, so each ShowWaitCursor needs exactly one RestoreCursor.
void MainWindow::ShowWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void MainWindow::RestoreCursor() { QApplication::restoreOverrideCursor(); }

void MainWindow::RunBlocking(const std::function<void()>& work) {
  RunBlockingWork(work, [this] { TryCloseWhileWaiting(); });
}

void MainWindow::TryCloseWhileWaiting() {
  // Pushed over the wait cursor, this arrow cursor is popped again by restoreOverrideCursor, so
  // the wait cursor returns.
  QApplication::setOverrideCursor(Qt::ArrowCursor);  // the question is not part of the wait
  const bool stop = ConfirmStopWaiting(*services_.resources) && TryClose();
  QApplication::restoreOverrideCursor();
  // Cancel at the question skips TryClose, and abandonRequest runs only when the window really
  // closed.
  if (stop && services_.abandonRequest) services_.abandonRequest();
}

void MainWindow::RunWorkingDialog(std::shared_ptr<conntest::ConnectionTest> test) {
  // pages_[0] is null when the certificate page is missing.
  ui::RunWorkingDialog(pages_[0], *services_.resources, std::move(test), services_.diagnostics);
}

KeyFilterHook::KeyFilterHook(MainWindow& window) : window_(window) {
  // An application-wide filter sees events sent to every object, before their targets do.
  QCoreApplication::instance()->installEventFilter(this);
}

KeyFilterHook::~KeyFilterHook() { QCoreApplication::instance()->removeEventFilter(this); }

bool KeyFilterHook::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  // A key comes to the focus widget first; the hook acts there only, once.
  if (watched != QApplication::focusWidget()) return false;
  // Returning true consumes the key press so no widget receives it.
  return window_.FilterKey(static_cast<QKeyEvent*>(event));
}

}  // namespace gw::ui
