#include "ui/message_boxes.h"

#include <mutex>

#include "platform/message_box.h"
#include "ui/resource_ids.h"

namespace {

std::mutex g_lock;
BoxPresenter g_presenter;

}  // namespace

int ShowBox(const char* caption, const char* text, BoxButtons buttons, BoxIcon icon) {
  BoxPresenter presenter;
  {
    const std::lock_guard<std::mutex> guard(g_lock);
    presenter = g_presenter;
  }
  if (presenter) return presenter(caption, text, buttons, icon);
  // The terminal box knows OK only: a question there is answered OK, as the end of input is.
  platform::ShowMessageBox(caption, text);
  return IDOK;
}

void SetBoxPresenter(BoxPresenter presenter) {
  const std::lock_guard<std::mutex> guard(g_lock);
  g_presenter = std::move(presenter);
}
