// The certificate file the core issues: PEM certificate and "[CVFW]" section.
#include "broker_certificate.h"

namespace gw::relay {

bool MakeBrokerCertificate(IssuingCa& ca, const GatewayIdentity& gateway, std::string_view requestText,
                           std::string& fileText, std::string& error) {
  std::string pem;
  if (!ca.Sign(requestText, pem, error)) return false;
  // The section follows the PEM text at once; its lines end in CR LF like every agent's.
  fileText = pem + "[CVFW]\r\nBrokerIP=" + gateway.ipAddress +
             "\r\nBrokerHost=" + gateway.hostName + "\r\n";
  return true;
}

}  // namespace gw::relay
