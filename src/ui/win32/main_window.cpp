// The main window on Win32: dialog 129 from the resource module with its tab control, the
// two pages (dialogs 130 and 131) on it, closing with the question about unsaved
// settings, the message loop with the two Tab-key filters, and the system's message boxes.
#include "ui/main_window.h"

#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "enrol/get_certificate.h"
#include "gateway/gateway_settings.h"
#include "platform/module_names.h"
#include "platform/process.h"
#include "shell/resource_module.h"
#include "ui/certificate_page_logic.h"
#include "ui/gateway_page_logic.h"
#include "ui/main_window_logic.h"
#include "ui/relay_diagnostics.h"
#include "ui/resource_table.h"
#include "ui/win32/key_filters.h"
#include "ui/win32/window_controls.h"
#include "ui/win32/working_dialog.h"
#include "ui/working_logic.h"

namespace gw::ui {

HWND g_mainWindow = nullptr;
HWND g_currentPage = nullptr;

namespace {

constexpr int kTabLabelSize = 80;  // at most 79 bytes
constexpr int kClassNameSize = 32;
// The window class of every dialog, the pages too.
constexpr const wchar_t* kDialogClass = L"#32770";

// A page's commands go to its logic once that exists.
struct PageCommands {
  std::function<void(int id, int code)> handler;
};

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

bool IsUserInput(const MSG& message) {
  return (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) ||
         (message.message >= WM_LBUTTONDOWN && message.message <= WM_MOUSELAST) ||
         (message.message >= WM_NCLBUTTONDOWN && message.message <= WM_NCXBUTTONDBLCLK);
}

class MainDialog : private CertificatePageHost {
 public:
  MainDialog(const shell::ResourceModule& resources, int debugFlag)
      : resources_(resources), debugFlag_(debugFlag) {}

  bool Create(int showCommand);
  INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // True while a certificate request runs: every window of the program shows the wait cursor.
  bool Waiting() const { return waiting_; }

 private:
  void Start(HWND dialog);
  void AddTab(HWND tabs, int index, int labelId);
  HWND CreatePage(HWND dialog, int index, int dialogId);
  void PlacePages(HWND dialog, HWND tabs);
  void ShowPage(int index);
  bool TryClose();
  void CloseWhileWaiting();

  // CertificatePageHost.
  void ShowWaitCursor() override;
  void RestoreCursor() override;
  void RunBlocking(const std::function<void()>& work) override;
  void RunWorkingDialog(std::shared_ptr<conntest::ConnectionTest> test) override;

  const shell::ResourceModule& resources_;
  int debugFlag_;
  HWND pages_[2] = {nullptr, nullptr};
  PageCommands commands_[2];
  std::unique_ptr<WindowControls> controls_[2];
  UnsavedSettings unsaved_;
  std::unique_ptr<CertificatePageLogic> certificateLogic_;
  std::unique_ptr<GatewayPageLogic> gatewayLogic_;
  std::shared_ptr<WorkingDiagnostics> diagnostics_ = MakeRelayDiagnostics();
  bool waiting_ = false;
  HCURSOR previousCursor_ = nullptr;
};

std::unique_ptr<MainDialog> g_window;

// Keeps the wait cursor over the windows while a request runs.
INT_PTR WaitCursorShown(HWND dialog) {
  if (g_window == nullptr || !g_window->Waiting()) return FALSE;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(page, DWLP_USER, lParam);
    return FALSE;  // a page takes no focus when it is made
  }
  auto* commands = reinterpret_cast<PageCommands*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (message) {
    case WM_COMMAND:
      if (commands != nullptr && commands->handler) {
        commands->handler(LOWORD(wParam), HIWORD(wParam));
      }
      return TRUE;
    case WM_SETCURSOR:
      return WaitCursorShown(page);
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  auto* window = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return window != nullptr ? window->Procedure(dialog, message, wParam, lParam) : FALSE;
}

bool MainDialog::Create(int showCommand) {
  HWND dialog = CreateDialogParamW(ResourceInstance(resources_), MAKEINTRESOURCEW(IDD_MAIN),
                                   nullptr, MainProc, reinterpret_cast<LPARAM>(this));
  if (dialog == nullptr) return false;
  ShowWindow(dialog, showCommand);
  UpdateWindow(dialog);
  return true;
}

INT_PTR MainDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Start(dialog);
      return TRUE;  // the focus goes to the first tab stop: the tab control
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != IDC_TABS || header->code != TCN_SELCHANGE) return FALSE;
      ShowPage(TabCtrl_GetCurSel(header->hwndFrom));
      return TRUE;
    }
    case WM_COMMAND:
      // Close, and the cancel command of Esc and the close box.
      if ((LOWORD(wParam) == IDC_CLOSE || LOWORD(wParam) == IDCANCEL) &&
          HIWORD(wParam) == BN_CLICKED) {
        TryClose();
      }
      return TRUE;
    case WM_SETCURSOR:
      return WaitCursorShown(dialog);
    case WM_DESTROY:
      g_mainWindow = nullptr;
      g_currentPage = nullptr;
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

void MainDialog::Start(HWND dialog) {
  g_mainWindow = dialog;
  HWND tabs = GetDlgItem(dialog, IDC_TABS);
  AddTab(tabs, 0, IDS_TAB_CERTIFICATE);
  AddTab(tabs, 1, IDS_TAB_GATEWAY);
  gateway::GatewaySettings& settings = gateway::LoadGatewaySettings();
  CreatePage(dialog, 0, IDD_CERTIFICATE_PAGE);
  CreatePage(dialog, 1, IDD_GATEWAY_PAGE);
  g_currentPage = pages_[0];

  if (pages_[0] != nullptr) {
    CertificatePageHost& host = *this;
    certificateLogic_ = std::make_unique<CertificatePageLogic>(
        *controls_[0], resources_, host, settings, debugFlag_, enrol::GetCertificate);
    certificateLogic_->Start();
    commands_[0].handler = [this](int id, int code) { certificateLogic_->OnCommand(id, code); };
  }
  if (pages_[1] != nullptr) {
    gatewayLogic_ =
        std::make_unique<GatewayPageLogic>(*controls_[1], *controls_[0], unsaved_, settings);
    gatewayLogic_->Start();
    commands_[1].handler = [this](int id, int code) { gatewayLogic_->OnCommand(id, code); };
  }
  if (tabs != nullptr) PlacePages(dialog, tabs);
}

void MainDialog::AddTab(HWND tabs, int index, int labelId) {
  char label[kTabLabelSize];
  LoadResourceString(resources_, labelId, label, kTabLabelSize);
  std::wstring text = WideText(label);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  TabCtrl_InsertItem(tabs, index, &item);
}

HWND MainDialog::CreatePage(HWND dialog, int index, int dialogId) {
  pages_[index] =
      CreateDialogParamW(ResourceInstance(resources_), MAKEINTRESOURCEW(dialogId), dialog, PageProc,
                         reinterpret_cast<LPARAM>(&commands_[index]));
  // A page that is missing leaves its tab empty; the texts meant for it go nowhere.
  controls_[index] = std::make_unique<WindowControls>(pages_[index]);
  // A field holds what the settings hold: at most kEditTextLimit characters.
  for (HWND control = GetWindow(pages_[index], GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    wchar_t className[kClassNameSize];
    GetClassNameW(control, className, kClassNameSize);
    if (lstrcmpiW(className, WC_EDITW) == 0) SendMessageW(control, EM_SETLIMITTEXT, kEditTextLimit, 0);
  }
  return pages_[index];
}

// Both pages in the tab control's display area, above it, so that it paints around them;
// the first one shown.
void MainDialog::PlacePages(HWND dialog, HWND tabs) {
  RECT area;
  GetClientRect(tabs, &area);
  TabCtrl_AdjustRect(tabs, FALSE, &area);
  MapWindowPoints(tabs, dialog, reinterpret_cast<POINT*>(&area), 2);
  for (int index = 1; index >= 0; --index) {
    if (pages_[index] == nullptr) continue;
    SetWindowPos(pages_[index], HWND_TOP, area.left, area.top, 0, 0,
                 SWP_NOSIZE | (index == 0 ? SWP_SHOWWINDOW : 0));
  }
}

void MainDialog::ShowPage(int index) {
  if (index != 0 && index != 1) return;
  HWND shown = pages_[index];
  HWND hidden = pages_[1 - index];
  if (shown != nullptr) ShowWindow(shown, SW_SHOW);
  if (hidden != nullptr) ShowWindow(hidden, SW_HIDE);
  g_currentPage = shown;
}

bool MainDialog::TryClose() {
  if (!ConfirmClose(unsaved_, resources_)) return false;
  if (g_mainWindow != nullptr) DestroyWindow(g_mainWindow);
  return true;
}

void MainDialog::ShowWaitCursor() {
  waiting_ = true;
  previousCursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void MainDialog::RestoreCursor() {
  waiting_ = false;
  SetCursor(previousCursor_);
}

// The request runs on a thread of its own while this thread keeps the windows painted and
// drops what the user does to them, but for the close box, which asks whether to stop
// waiting. The wait is on the thread's end itself, so that no wake-up can be lost to the
// loop of a message box.
void MainDialog::RunBlocking(const std::function<void()>& work) {
  const UniqueHandle finished(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (finished == nullptr) {
    work();
    return;
  }
  std::thread worker([&] {
    work();
    SetEvent(finished.get());
  });
  HANDLE ended = finished.get();
  bool quit = false;
  int quitCode = 0;
  while (!quit && MsgWaitForMultipleObjectsEx(1, &ended, INFINITE, QS_ALLINPUT,
                                              MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
    MSG message;
    while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(message.wParam);
      } else if (!IsUserInput(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      } else if (message.message == WM_NCLBUTTONDOWN && message.wParam == HTCLOSE &&
                 message.hwnd == g_mainWindow) {
        CloseWhileWaiting();
      }
    }
  }
  worker.join();
  if (quit) PostQuitMessage(quitCode);  // for the window's own loop
}

// The request cannot be stopped: when the user stops waiting and the window closes, its
// files are left as a failed request leaves them and the process ends without it.
void MainDialog::CloseWhileWaiting() {
  waiting_ = false;  // the question is not part of the wait
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  const bool stop = ConfirmStopWaiting(resources_) && TryClose();
  waiting_ = true;
  if (stop) {
    enrol::AbandonCertificateRequest();
    platform::EndProcessNow(0);
  }
}

void MainDialog::RunWorkingDialog(std::shared_ptr<conntest::ConnectionTest> test) {
  ui::RunWorkingDialog(pages_[0], resources_, std::move(test), diagnostics_);
}

bool IsTabKeyDown(const MSG* message) {
  return message->message == WM_KEYDOWN && message->wParam == VK_TAB;
}

// The controls of `dialog` in window order, as Tab sees them.
std::vector<HWND> ChildrenOf(HWND dialog) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// The main window's own control beside the tab control (`backwards`: before it), the
// pages that lie on it (dialogs themselves) not counted; null when there is none.
HWND NeighbourOfTabs(HWND mainWindow, bool backwards) {
  const UINT direction = backwards ? GW_HWNDPREV : GW_HWNDNEXT;
  for (HWND next = GetWindow(GetDlgItem(mainWindow, IDC_TABS), direction); next != nullptr;
       next = GetWindow(next, direction)) {
    wchar_t className[kClassNameSize];
    GetClassNameW(next, className, kClassNameSize);
    if (lstrcmpW(className, kDialogClass) != 0) return next;
  }
  return nullptr;
}

}  // namespace

int PageKeyFilter(HWND page, MSG* message) {
  if (page == nullptr) return 0;
  if (IsTabKeyDown(message) && GetParent(message->hwnd) == page) {
    const bool backwards = GetKeyState(VK_SHIFT) < 0;
    HWND inside = GetFocus();
    while (inside != nullptr && GetParent(inside) != page) inside = GetParent(inside);
    if (inside != nullptr) {
      const std::vector<HWND> children = ChildrenOf(page);
      std::vector<TabItem> items;
      int from = -1;
      for (HWND child : children) {
        if (child == inside) from = static_cast<int>(items.size());
        items.push_back({(GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) != 0,
                         IsWindowEnabled(child) != FALSE, true});
      }
      if (NextTabStop(items, from, backwards, false) < 0) {
        HWND mainWindow = GetParent(page);
        HWND target = NeighbourOfTabs(mainWindow, backwards);
        SetFocus(target != nullptr ? target : mainWindow);
        return 1;
      }
    }
  }
  return IsDialogMessageW(page, message);
}

int MainKeyFilter(HWND mainWindow, MSG* message) {
  if (mainWindow == nullptr) return 0;
  if (IsTabKeyDown(message) && GetKeyState(VK_SHIFT) >= 0 &&
      GetParent(message->hwnd) == mainWindow) {
    wchar_t className[kClassNameSize];
    GetClassNameW(message->hwnd, className, kClassNameSize);
    if (lstrcmpiW(className, WC_TABCONTROLW) == 0 && g_currentPage != nullptr) {
      SetFocus(g_currentPage);
      return 1;
    }
  }
  return IsDialogMessageW(mainWindow, message);
}

int CreateMainWindow(int showCommand, int debugFlag) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  const shell::ResourceModule* resources =
      shell::LoadResourceModule(platform::kSatelliteModuleSuffix, nullptr);
  g_window = std::make_unique<MainDialog>(*resources, debugFlag);
  if (!g_window->Create(showCommand)) {
    g_window.reset();
    return 0;
  }
  return 1;
}

int RunMainWindowLoop() {
  int exitCode = 0;
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      exitCode = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0) break;
    if (PageKeyFilter(g_currentPage, &message) || MainKeyFilter(g_mainWindow, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A test's answer may be minutes away: its workers are stopped, not waited out.
  CancelWorkingThreads();
  WaitForWorkingThreads();
  g_window.reset();
  return exitCode;
}

// The system's message boxes; where none can be shown (no desktop), the terminal's.
platform::MessageBoxPresenter DesktopMessageBoxPresenter() {
  return [](const char* caption, const char* text, platform::MessageBoxButtons buttons) {
    platform::MessageBoxAnswer answer = platform::DefaultAnswer(buttons);
    if (platform::ShowSystemMessageBox(caption, text, buttons, answer)) return answer;
    static const platform::MessageBoxPresenter terminal =
        platform::TerminalMessageBoxPresenter(std::cin, std::cout);
    return terminal(caption, text, buttons);
  };
}

}  // namespace gw::ui
