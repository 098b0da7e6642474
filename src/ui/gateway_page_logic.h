// What the gateway information page does: shows GatewaySettings, tracks unsaved edits,
// and saves them on Update.
#pragma once

#include "gateway/gateway_settings.h"
#include "ui/dialog_controls.h"

namespace gw::ui {

// The main window's flag: the gateway page holds edits not yet saved.
struct UnsavedSettings {
  bool changed = false;
};

class GatewayPageLogic {
 public:
  // `page` is the gateway page, `certificatePage` the page whose gateway line (1013)
  // follows saved settings; `settings` is the record the page edits and `save` writes it
  // (0 = written).
  GatewayPageLogic(DialogControls& page, DialogControls& certificatePage, UnsavedSettings& unsaved,
                   gateway::GatewaySettings& settings, int (*save)() = gateway::SaveGatewayConfig);

  // Fills the fields from the settings and starts clean.
  void Start();
  // A command of the page: an edit's EN_CHANGE, a click (code 0) on a button.
  void OnCommand(int id, int code);

 private:
  void Update();

  DialogControls& page_;
  DialogControls& certificatePage_;
  UnsavedSettings& unsaved_;
  gateway::GatewaySettings& settings_;
  int (*save_)();
};

// The gateway line of the certificate page: the host name, else the IP address.
const char* GatewayShown(const gateway::GatewaySettings& settings);

}  // namespace gw::ui
