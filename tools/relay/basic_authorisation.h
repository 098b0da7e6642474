// HTTP Basic authorisation as the core's secure services check it.
#pragma once

#include <optional>
#include <string>

#include "http_message.h"

namespace gw::relay {

struct Credentials {
  std::string user;
  std::string password;
};

// True when no credentials are configured, or when the request's "Authorization" header
// is "Basic " with the Base64 form of "user:password" exactly.
bool IsAuthorised(const HttpRequest& request, const std::optional<Credentials>& expected);

}  // namespace gw::relay
