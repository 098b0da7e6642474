// What the main window decides without widgets: whether it may close, and where the Tab
// key takes the focus among the controls of a dialog.
#pragma once

#include <vector>

#include "ui/gateway_page_logic.h"

namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

// True when the window may close: nothing unsaved, or the user answered OK to the question
// whether to quit without saving (string 114).
bool ConfirmClose(const UnsavedSettings& unsaved, const shell::ResourceModule& resources);

// True when the user answered OK to the question whether to stop waiting for the work
// that runs and close (string 115).
bool ConfirmStopWaiting(const shell::ResourceModule& resources);

// A control of a dialog as Tab sees it, in window order.
struct TabItem {
  bool tabStop;
  bool enabled;
  bool visible;
};

// The index of the next (`backwards`: previous) control after `from` that takes the focus
// by Tab; with `wrap` the search goes round the dialog (and may come back to `from`),
// without it -1 when none follows. `from` -1 starts before the first (after the last).
int NextTabStop(const std::vector<TabItem>& items, int from, bool backwards, bool wrap);

}  // namespace gw::ui
