// What page logic needs of a dialog: its controls' texts and states, reached by id.
// The window implements it over widgets; tests implement it over plain records.
#pragma once

namespace gw::ui {

// The most an edit field holds, in bytes of UTF-8: what the pages read of a field and the
// settings store (a 256-byte buffer with its terminator), so that what is saved is what
// was shown.
inline constexpr int kEditTextLimit = 255;

class DialogControls {
 public:
  virtual ~DialogControls() = default;

  // The control's text into `buffer`, cut at `size` - 1 bytes (never inside a UTF-8
  // character); empty for an unknown id.
  virtual void GetText(int id, char* buffer, int size) const = 0;
  // Replaces the text; an edit field then reports EN_CHANGE to the dialog's logic.
  virtual void SetText(int id, const char* text) = 0;
  virtual void Enable(int id, bool enabled) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual bool IsChecked(int id) const = 0;
  // Checks the radio button `id` and clears the others of the dialog.
  virtual void Check(int id) = 0;
};

}  // namespace gw::ui
