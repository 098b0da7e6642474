// What the program and the stand-in relay agree on about the local gateway relay and the
// core server's services. One place, so client and stand-in cannot drift apart. (The
// relay's address is the machine's: platform::RelayAddress() and kDefaultRelayAddress.)
#pragma once

#include <string>
#include <string_view>

namespace gw::http {

// Web paths of the core server's services.
inline constexpr const char* kTestServicePath =
    "/corvane/fleetwise/core/RemoteControlLogging/RemoteControlLog.asmx";
inline constexpr const char* kCertificateServicePath =
    "/corvane/fleetwise/core/core.secure/BrokerCertificateRequest.asmx";
inline constexpr const char* kUploadHandlerPath =
    "/incomingdata/postcgi.exe?prefix=brokerreq&suffix=.csr";

// The namespace of both SOAP services, in the body element and in "SOAPAction".
inline constexpr const char* kServiceNamespace = "http://corvane.example/fleetwise/core/";

// The start tag of every SOAP envelope, the client's requests and the stand-in's answers,
// with its three namespaces.
inline constexpr const char* kSoapEnvelopeTag =
    "<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";

// A request envelope up to the start tag of `operation` in the services' namespace, each
// tag on a line of its own and indented by tabs; the operation's parameters follow.
inline std::string SoapRequestHead(std::string_view operation) {
  std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  head.append(kSoapEnvelopeTag).append("\n\t<soap:Body>\n\t\t<").append(operation);
  head.append(" xmlns=\"").append(kServiceNamespace).append("\">\n");
  return head;
}

}  // namespace gw::http
