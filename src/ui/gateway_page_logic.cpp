// The gateway information page's logic: showing, tracking and saving the settings.
#include "ui/gateway_page_logic.h"

#include <cstring>
#include <string>

#include "platform/text.h"
#include "ui/resource_ids.h"

namespace gw::ui {

namespace {

// Texts read from the page, as the settings hold them: at most 255 bytes.
constexpr int kFieldSize = gateway::kGatewayTextSize;

// The radio button of a route; any unknown value shows as a direct connection, and the
// saved-route comparison treats an unknown value as dynamic, as the page always did.
int RadioShowing(int route) {
  if (route == gateway::ROUTE_DYNAMIC) return IDC_ROUTE_DYNAMIC;
  if (route == gateway::ROUTE_GATEWAY) return IDC_ROUTE_GATEWAY;
  return IDC_ROUTE_DIRECT;
}

int RadioMatchingSaved(int route) {
  if (route == gateway::ROUTE_GATEWAY) return IDC_ROUTE_GATEWAY;
  if (route == gateway::ROUTE_DIRECT) return IDC_ROUTE_DIRECT;
  return IDC_ROUTE_DYNAMIC;
}

void ReadField(const DialogControls& page, int id, char (&field)[gateway::kGatewayTextSize]) {
  page.GetText(id, field, kFieldSize);
}

}  // namespace

const char* GatewayShown(const gateway::GatewaySettings& settings) {
  return settings.hostName[0] != '\0' ? settings.hostName : settings.ipAddress;
}

GatewayPageLogic::GatewayPageLogic(DialogControls& page, DialogControls& certificatePage,
                                   UnsavedSettings& unsaved, gateway::GatewaySettings& settings,
                                   int (*save)())
    : page_(page),
      certificatePage_(certificatePage),
      unsaved_(unsaved),
      settings_(settings),
      save_(save) {}

void GatewayPageLogic::Start() {
  const gateway::GatewaySettings& settings = settings_;
  if (const char* colon = std::strchr(settings.proxy, ':')) {
    const std::size_t addressLength = static_cast<std::size_t>(colon - settings.proxy);
    if (addressLength < gateway::kGatewayTextSize) {
      char address[gateway::kGatewayTextSize];
      std::memcpy(address, settings.proxy, addressLength);
      address[addressLength] = '\0';
      page_.SetText(IDC_PROXY_ADDRESS, address);
    }
    if (std::strlen(colon + 1) < gateway::kGatewayTextSize)
      page_.SetText(IDC_PROXY_PORT, colon + 1);
  }
  page_.SetText(IDC_PROXY_USER, settings.proxyUser);
  page_.SetText(IDC_PROXY_PASSWORD, settings.proxyPassword);
  page_.SetText(IDC_GATEWAY_ADDRESS, settings.ipAddress);
  page_.SetText(IDC_GATEWAY_NAME, settings.hostName);
  page_.Check(RadioShowing(settings.route));
  // Last: filling the fields above raised their change notifications.
  page_.Enable(IDC_UPDATE, false);
  unsaved_.changed = false;
}

void GatewayPageLogic::OnCommand(int id, int code) {
  if (id == IDC_UPDATE && code == BN_CLICKED) {
    Update();
    return;
  }
  if (code == EN_CHANGE) {
    page_.Enable(IDC_UPDATE, true);
    unsaved_.changed = true;
    return;
  }
  if (code != BN_CLICKED) return;
  if (id != RadioMatchingSaved(settings_.route)) unsaved_.changed = true;
  if (unsaved_.changed) page_.Enable(IDC_UPDATE, true);
}

void GatewayPageLogic::Update() {
  gateway::GatewaySettings& settings = settings_;
  char address[gateway::kGatewayTextSize];
  ReadField(page_, IDC_PROXY_ADDRESS, address);
  std::strcpy(settings.proxy, address);
  if (address[0] != '\0') {
    char port[gateway::kGatewayTextSize];
    ReadField(page_, IDC_PROXY_PORT, port);
    // The record holds 255 bytes: address, colon and port are cut there.
    platform::CopyBounded(settings.proxy, std::string(address) + ":" + port);
  }
  ReadField(page_, IDC_PROXY_USER, settings.proxyUser);
  ReadField(page_, IDC_PROXY_PASSWORD, settings.proxyPassword);
  ReadField(page_, IDC_GATEWAY_ADDRESS, settings.ipAddress);
  ReadField(page_, IDC_GATEWAY_NAME, settings.hostName);
  certificatePage_.SetText(IDC_GATEWAY, GatewayShown(settings));
  if (page_.IsChecked(IDC_ROUTE_DIRECT)) {
    settings.route = gateway::ROUTE_DIRECT;
  } else if (page_.IsChecked(IDC_ROUTE_GATEWAY)) {
    settings.route = gateway::ROUTE_GATEWAY;
  } else {
    settings.route = gateway::ROUTE_DYNAMIC;
  }
  if (save_() == 0) {
    page_.Enable(IDC_UPDATE, false);
    unsaved_.changed = false;
  }
}

}  // namespace gw::ui
