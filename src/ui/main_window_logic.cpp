// The main window's decisions: closing with unsaved settings, and the Tab order.
#include "ui/main_window_logic.h"

#include "platform/message_box.h"
#include "ui/resource_ids.h"
#include "ui/resource_table.h"

namespace gw::ui {

namespace {

constexpr int kTextSize = 512;

// Asks question `id` with OK and Cancel under the program's caption: true for OK.
bool AskOkCancel(const shell::ResourceModule& resources, int id) {
  char caption[kTextSize];
  char question[kTextSize];
  LoadResourceString(resources, IDS_CAPTION, caption, kTextSize);
  LoadResourceString(resources, id, question, kTextSize);
  return platform::ShowMessageBox(caption, question, platform::MessageBoxButtons::OkCancel) ==
         platform::MessageBoxAnswer::Ok;
}

}  // namespace

bool ConfirmClose(const UnsavedSettings& unsaved, const shell::ResourceModule& resources) {
  return !unsaved.changed || AskOkCancel(resources, IDS_QUIT_UNSAVED);
}

bool ConfirmStopWaiting(const shell::ResourceModule& resources) {
  return AskOkCancel(resources, IDS_STOP_WAITING);
}

int NextTabStop(const std::vector<TabItem>& items, int from, bool backwards, bool wrap) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return -1;
  const int step = backwards ? -1 : 1;
  int index = from < 0 ? (backwards ? count : -1) : from;
  for (int seen = 0; seen < count; ++seen) {
    index += step;
    if (index < 0 || index >= count) {
      if (!wrap) return -1;
      index = backwards ? count - 1 : 0;
    }
    const TabItem& item = items[index];
    if (item.tabStop && item.enabled && item.visible) return index;
  }
  return -1;
}

}  // namespace gw::ui
