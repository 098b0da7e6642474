// A dialog without widgets for the page logic tests: texts, enabled and checked states by
// id; setting an edit's text reports EN_CHANGE to the handler, as an edit field does.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/dialog_controls.h"

namespace gw::ui {

class RecordedDialog : public DialogControls {
 public:
  // `edits` are the ids of its edit fields, `radios` those of its radio buttons.
  RecordedDialog(std::set<int> edits, std::vector<int> radios);

  void SetCommandHandler(std::function<void(int id, int code)> handler);
  // The user types into an edit field (EN_CHANGE follows) or clicks a radio button.
  void Type(int id, const std::string& text);
  void Click(int id);

  std::string Text(int id) const;

  void GetText(int id, char* buffer, int size) const override;
  void SetText(int id, const char* text) override;
  void Enable(int id, bool enabled) override;
  bool IsEnabled(int id) const override;
  bool IsChecked(int id) const override;
  void Check(int id) override;

 private:
  std::set<int> edits_;
  std::vector<int> radios_;
  std::map<int, std::string> texts_;
  std::set<int> disabled_;
  int checked_ = 0;
  std::function<void(int, int)> handler_;
};

}  // namespace gw::ui
