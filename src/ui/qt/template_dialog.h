// A dialog made of widgets from a dialog template of the resource table: every control at
// its rectangle (dialog units converted with the font's average character size), reached
// by its id, its commands handed on as (id, notification code).
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "ui/dialog_controls.h"
#include "ui/main_window_logic.h"
#include "ui/resource_table.h"

class QPushButton;

namespace gw::ui {

// The property that marks a window made from a dialog template.
inline constexpr const char* kTemplateWindow = "gatewrightTemplateWindow";

using CommandHandler = std::function<void(int id, int code)>;

// Converts dialog units into pixels for a font: x by the average character width / 4, y by
// the character height / 8.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  QRect ToPixels(const DialogRect& place) const;
  QSize ToPixels(short width, short height) const;

 private:
  int baseX_;
  int baseY_;
};

class TemplateDialog : public QWidget, public DialogControls {
 public:
  // The widgets of `dialog`, as children of this widget (made with `parent`, which for a
  // page is the widget it lies on).
  TemplateDialog(const DialogTemplate& dialog, QWidget* parent);

  QWidget* Control(int id) const;
  // The control (a direct child made from the template) that `widget` is or lies in;
  // null when `widget` is not inside one of this dialog's controls.
  QWidget* ControlHolding(const QWidget* widget) const;
  // The controls in window order, as Tab sees them.
  std::vector<TabItem> TabItems() const;
  const std::vector<QWidget*>& Controls() const { return controls_; }
  // The enabled default push button, or null.
  QPushButton* DefaultButton() const;

  // Commands go to `handler` from now on (none before: filling the dialog at its start
  // raises no commands until its logic is there to take them).
  void SetCommandHandler(CommandHandler handler) { handler_ = std::move(handler); }
  void Command(int id, int code);

  // DialogControls.
  void GetText(int id, char* buffer, int size) const override;
  void SetText(int id, const char* text) override;
  void Enable(int id, bool enabled) override;
  bool IsEnabled(int id) const override;
  bool IsChecked(int id) const override;
  void Check(int id) override;

 private:
  QWidget* MakeControl(const ControlTemplate& control);

  std::vector<QWidget*> controls_;  // window order
  std::vector<int> ids_;            // parallel to controls_
  std::vector<std::uint32_t> styles_;
  CommandHandler handler_;
};

}  // namespace gw::ui
