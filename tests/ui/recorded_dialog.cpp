// The widget-less dialog the page logic tests use.
#include "recorded_dialog.h"

#include "ui/resource_ids.h"

namespace gw::ui {

RecordedDialog::RecordedDialog(std::set<int> edits, std::vector<int> radios)
    : edits_(std::move(edits)), radios_(std::move(radios)) {}

void RecordedDialog::SetCommandHandler(std::function<void(int, int)> handler) {
  handler_ = std::move(handler);
}

void RecordedDialog::Type(int id, const std::string& text) { SetText(id, text.c_str()); }

// Only an id listed among the radios becomes the checked one, so clicking a push button leaves the
// checked radio as it was; every click, radio or not, still reaches the handler as BN_CLICKED.
void RecordedDialog::Click(int id) {
  for (int radio : radios_) {
    if (radio == id) checked_ = id;
  }
  if (handler_) handler_(id, BN_CLICKED);
}

std::string RecordedDialog::Text(int id) const {
  const auto found = texts_.find(id);
  return found != texts_.end() ? found->second : std::string();
}

void RecordedDialog::GetText(int id, char* buffer, int size) const {
  // At most size - 1 characters are kept to leave room for the terminator: with size 4 and
  // "Success" the buffer gets "Suc", and with size 1 only the terminator is written.
  const std::string text = Text(id).substr(0, static_cast<std::size_t>(size - 1));
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
}

void RecordedDialog::SetText(int id, const char* text) {
  texts_[id] = text;
  // EN_CHANGE goes out only for ids given as edits and only once a handler is set, so a SetText
  // from the page logic notifies the same way Type does.
  if (edits_.count(id) != 0 && handler_) handler_(id, EN_CHANGE);
}

void RecordedDialog::Enable(int id, bool enabled) {
  if (enabled) {
    disabled_.erase(id);
  } else {
    disabled_.insert(id);
  }
}

bool RecordedDialog::IsEnabled(int id) const { return disabled_.count(id) == 0; }

// A single checked_ value means at most one checked radio in the whole dialog, and since it starts
// at 0, no id reads as checked until Click or Check.
bool RecordedDialog::IsChecked(int id) const { return checked_ == id; }

void RecordedDialog::Check(int id) { checked_ = id; }

}  // namespace gw::ui
