// The controls of a Win32 dialog as page logic sees them: texts, states and the radio
// buttons, reached by id.
#pragma once

#include "ui/dialog_controls.h"
#include "ui/win32/windows_api.h"

namespace gw::ui {

class WindowControls : public DialogControls {
 public:
  explicit WindowControls(HWND dialog) : dialog_(dialog) {}

  HWND Dialog() const { return dialog_; }

  void GetText(int id, char* buffer, int size) const override;
  // An edit field reports EN_CHANGE to its dialog, as the system does for any new text.
  void SetText(int id, const char* text) override;
  void Enable(int id, bool enabled) override;
  bool IsEnabled(int id) const override;
  bool IsChecked(int id) const override;
  void Check(int id) override;

 private:
  HWND dialog_;
};

// The window's text as UTF-8.
std::string WindowText(HWND window);

}  // namespace gw::ui
