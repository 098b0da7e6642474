// The gateway settings the agent uses (gateway address, proxy with its credentials,
// preferred route), held in one process-wide record and kept in the agent's
// "tbxroot/broker/broker.conf.xml".
#pragma once

#include "gateway/agent_paths.h"
#include "gateway/certificate_gateway.h"

namespace gw::gateway {

enum ConnectionRoute : int {
  ROUTE_DYNAMIC = 0,
  ROUTE_GATEWAY = 1,
  ROUTE_DIRECT = 2,
};

// Size of each text field of GatewaySettings, terminator included; longer texts are cut.
inline constexpr unsigned kGatewayTextSize = 256;

struct GatewaySettings {
  char ipAddress[kGatewayTextSize];
  char hostName[kGatewayTextSize];
  char proxy[kGatewayTextSize];  // address, a colon and the port, as typed
  char proxyUser[kGatewayTextSize];
  char proxyPassword[kGatewayTextSize];  // clear text in memory only
  ConnectionRoute route;
};

// The one process-wide record.
extern GatewaySettings g_gatewaySettings;

// Fills g_gatewaySettings from the settings file; absent data leaves fields empty.
void ReadGatewayConfig();

// ReadGatewayConfig, then the gateway address from the certificates when the file has none.
// Returns the record loaded, for its owner to hand to the code that shows or uses it.
GatewaySettings& LoadGatewaySettings();

// Writes g_gatewaySettings into the settings file, keeping everything else the file holds.
// 0 written, 1 not written (folder missing, file read-only, write error); a failed save
// leaves the old file whole. The file is readable by its owner only.
int SaveGatewayConfig();

}  // namespace gw::gateway
