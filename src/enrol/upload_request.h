// The certificate request by upload: the request file posted unchanged to the core's
// upload handler, directly or through the proxy of the gateway settings that the caller
// hands in. The certificate comes later, by other channels.
#pragma once

namespace gw::enrol {

// True when the core server took the request file (status 200 to 202). `proxy` is
// "address:port", or empty for a direct connection.
bool PostCertificate(const char* coreServer, const char* requestPath, const char* proxy);

}  // namespace gw::enrol
