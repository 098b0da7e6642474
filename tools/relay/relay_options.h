// The command line of gatewright-relay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "relay.h"

namespace gw::relay {

struct RelayOptions {
  RelayConfig config;
  std::string readyFile;
  bool help = false;
};

// False with error set for an unknown option, a missing or bad value.
bool ParseRelayOptions(const std::vector<std::string_view>& arguments, RelayOptions& options,
                       std::string& error);
std::string RelayUsage();

}  // namespace gw::relay
