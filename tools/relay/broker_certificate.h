// The certificate file the core issues to an agent: the signed certificate in PEM form
// followed by a "[CVFW]" section that names the gateway the agent is to use.
#pragma once

#include <string>
#include <string_view>

#include "issuing_ca.h"

namespace gw::relay {

struct GatewayIdentity {
  std::string ipAddress;
  std::string hostName;
};

// Signs the request (PEM text, possibly followed by the agent's inventory sections) and
// gives the certificate file's text. False with error set when the request is unusable.
bool MakeBrokerCertificate(IssuingCa& ca, const GatewayIdentity& gateway, std::string_view requestText,
                           std::string& fileText, std::string& error);

}  // namespace gw::relay
