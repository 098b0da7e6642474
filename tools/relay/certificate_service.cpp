// The core's "RequestBrokerCertificate" operation.
#include "certificate_service.h"

#include "soap_text.h"

namespace gw::relay {

// Answers a SOAP fault when the body has no "request" element, or with the signer's error text
// when signing fails; otherwise the result carries the whole certificate file text under the
// operation's name.
ServiceReply HandleCertificateRequest(const HttpRequest& request, IssuingCa& ca,
                                      const GatewayIdentity& gateway) {
  std::optional<std::string_view> requestText = ElementText(request.body, "request");
  if (!requestText) return SoapFaultAnswer("the envelope carries no request element");
  std::string fileText;
  std::string error;
  if (!MakeBrokerCertificate(ca, gateway, *requestText, fileText, error)) {
    return SoapFaultAnswer(error);
  }
  return SoapResult{kCertificateOperation, std::move(fileText)};
}

}  // namespace gw::relay
