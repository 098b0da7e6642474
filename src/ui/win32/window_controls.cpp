// Texts and states of a Win32 dialog's controls, for page logic.
#include "ui/win32/window_controls.h"

#include <vector>

#include "platform/unicode_text.h"

namespace gw::ui {

namespace {

// A class name longer than the 16-unit buffer is cut short and so never equals "Button"; after
// that, only the style's button-type bits are compared, so check boxes and push buttons do not
// count.
bool IsAutoRadioButton(HWND control) {
  wchar_t className[16];
  if (GetClassNameW(control, className, 16) == 0 || lstrcmpiW(className, L"Button") != 0) {
    return false;
  }
  return (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

}  // namespace

// The reported length can be larger than the text that is actually copied, so only the `copied`
// units are converted; a length of 0 or less gives an empty string without reading the text.
std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return std::string();
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  return Utf8Text(text.data(), copied);
}

// The buffer is emptied first so that a missing control leaves "" in it; the text is then fitted
// into `size` bytes by platform::CopyCutAtCharacter.
void WindowControls::GetText(int id, char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  HWND control = GetDlgItem(dialog_, id);
  if (control == nullptr) return;
  platform::CopyCutAtCharacter(buffer, static_cast<std::size_t>(size), WindowText(control));
}

void WindowControls::SetText(int id, const char* text) {
  SetDlgItemTextW(dialog_, id, WideText(text).c_str());
}

void WindowControls::Enable(int id, bool enabled) {
  if (HWND control = GetDlgItem(dialog_, id)) EnableWindow(control, enabled ? TRUE : FALSE);
}

bool WindowControls::IsEnabled(int id) const {
  HWND control = GetDlgItem(dialog_, id);
  return control != nullptr && IsWindowEnabled(control);
}

// Only BST_CHECKED counts, so an indeterminate button reads as unchecked.
bool WindowControls::IsChecked(int id) const {
  return IsDlgButtonChecked(dialog_, id) == BST_CHECKED;
}

// Every direct child of the dialog is visited, whatever its group: the auto radio button with `id`
// is checked and each other one is cleared, so an id that matches no radio button clears them all.
void WindowControls::Check(int id) {
  for (HWND control = GetWindow(dialog_, GW_CHILD); control != nullptr;
       control = GetWindow(control, GW_HWNDNEXT)) {
    if (!IsAutoRadioButton(control)) continue;
    const bool chosen = GetDlgCtrlID(control) == id;
    SendMessageW(control, BM_SETCHECK, chosen ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

}  // namespace gw::ui
