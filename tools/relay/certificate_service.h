// The core's certificate operation "RequestBrokerCertificate": signs the request carried
// in the envelope's "request" element and answers the certificate file's text.
#pragma once

#include "broker_certificate.h"
#include "http_message.h"
#include "service_reply.h"

namespace gw::relay {

inline constexpr const char* kCertificateOperation = "RequestBrokerCertificate";

ServiceReply HandleCertificateRequest(const HttpRequest& request, IssuingCa& ca,
                                      const GatewayIdentity& gateway);

}  // namespace gw::relay
