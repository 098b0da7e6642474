// The Working dialog's Win32 side, fed by its logic's workers.
#include "ui/win32/working_dialog.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "conntest/connection_test_exchange.h"
#include "shell/resource_module.h"
#include "ui/win32/window_controls.h"
#include "ui/working_logic.h"

namespace gw::ui {

namespace {

// Tells the dialog that changes of the workers wait for it.
constexpr UINT kApplyChanges = WM_APP + 1;

using Change = std::function<void(WindowControls&)>;

// What the workers and the dialog share: the dialog while it exists, and the changes the
// workers asked for that its thread has not yet made. Once the dialog has gone, changes
// are dropped.
struct DialogLink {
  std::mutex lock;
  HWND dialog = nullptr;
  std::vector<Change> pending;

  void Post(Change change) {
    const std::lock_guard<std::mutex> guard(lock);
    if (dialog == nullptr) return;
    pending.push_back(std::move(change));
    if (pending.size() == 1) PostMessageW(dialog, kApplyChanges, 0, 0);
  }

  std::vector<Change> Take() {
    const std::lock_guard<std::mutex> guard(lock);
    return std::exchange(pending, {});
  }

  void Close() {
    const std::lock_guard<std::mutex> guard(lock);
    dialog = nullptr;
    pending.clear();
  }
};

// A multi-line edit field breaks lines at CR LF only.
std::string WithCrLf(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n' && (c == text || c[-1] != '\r')) out += '\r';
    out += *c;
  }
  return out;
}

class LinkedView : public WorkingView {
 public:
  explicit LinkedView(std::shared_ptr<DialogLink> link) : link_(std::move(link)) {}
  void SetText(const char* text) override {
    link_->Post([value = WithCrLf(text)](WindowControls& d) {
      d.SetText(IDC_WORKING_TEXT, value.c_str());
    });
  }
  void SetLabel(const char* text) override {
    link_->Post([value = std::string(text)](WindowControls& d) {
      d.SetText(IDC_WORKING_LABEL, value.c_str());
    });
  }
  void EnableClose(bool enabled) override {
    link_->Post([enabled](WindowControls& d) { d.Enable(IDC_WORKING_CLOSE, enabled); });
  }

 private:
  std::shared_ptr<DialogLink> link_;
};

struct WorkingRunState {
  const shell::ResourceModule& resources;
  std::shared_ptr<conntest::ConnectionTest> test;
  std::shared_ptr<WorkingDiagnostics> diagnostics;
  std::shared_ptr<DialogLink> link = std::make_shared<DialogLink>();
};

// Centres the dialog on the window that owns it, inside the work area of its screen.
void CentreOnOwner(HWND dialog) {
  HWND owner = GetAncestor(GetWindow(dialog, GW_OWNER), GA_ROOT);
  if (owner == nullptr) return;
  RECT over;
  RECT self;
  GetWindowRect(owner, &over);
  GetWindowRect(dialog, &self);
  MONITORINFO screen{};
  screen.cbSize = sizeof screen;
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &screen);
  const RECT& area = screen.rcWork;
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  const int x = std::clamp<int>((over.left + over.right - width) / 2, area.left,
                                std::max<int>(area.left, area.right - width));
  const int y = std::clamp<int>((over.top + over.bottom - height) / 2, area.top,
                                std::max<int>(area.top, area.bottom - height));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK WorkingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<WorkingRunState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      run = reinterpret_cast<WorkingRunState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      CentreOnOwner(dialog);
      run->link->dialog = dialog;
      StartWorkingThreads(run->test, run->diagnostics, std::make_shared<LinkedView>(run->link),
                          run->resources);
      SetFocus(GetDlgItem(dialog, IDC_WORKING_CLOSE));
      return FALSE;  // the focus is set
    }
    case kApplyChanges: {
      WindowControls controls(dialog);
      for (const Change& change : run->link->Take()) change(controls);
      return TRUE;
    }
    case WM_COMMAND:
      // Close, Esc: only while Close is enabled.
      if (LOWORD(wParam) == IDC_WORKING_CLOSE && HIWORD(wParam) == BN_CLICKED &&
          IsWindowEnabled(GetDlgItem(dialog, IDC_WORKING_CLOSE))) {
        // A request that has not gone out yet never will: no file may appear after this.
        if (!run->test->WaitUntilSent(0)) run->test->Cancel();
        run->diagnostics->Delete(*run->test);
        run->link->Close();
        EndDialog(dialog, 0);
      }
      return TRUE;
    case WM_DESTROY:
      if (run != nullptr) run->link->Close();
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool RunWorkingDialog(HWND owner, const shell::ResourceModule& resources,
                      std::shared_ptr<conntest::ConnectionTest> test,
                      std::shared_ptr<WorkingDiagnostics> diagnostics) {
  WorkingRunState run{resources, std::move(test), std::move(diagnostics)};
  const INT_PTR result =
      DialogBoxParamW(ResourceInstance(resources), MAKEINTRESOURCEW(IDD_WORKING), owner,
                      WorkingProc, reinterpret_cast<LPARAM>(&run));
  return result != -1;
}

}  // namespace gw::ui
