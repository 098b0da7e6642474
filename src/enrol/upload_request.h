// The certificate request by upload: the request file posted unchanged to the core's
// upload handler, directly or through the proxy of the gateway settings. The certificate
// comes later, by other channels.
#pragma once

// True when the core server took the request file (status 200 to 202).
bool PostCertificate(const char* coreServer, const char* requestPath);
