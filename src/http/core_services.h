// What the program and the stand-in relay agree on about the local gateway relay and the
// core server's services. One place, so client and stand-in cannot drift apart.
#pragma once

// The relay's default place; platform::RelayAddress() lets GATEWRIGHT_RELAY replace it.
inline constexpr const char* kDefaultRelayAddress = "127.0.0.1:9592";

// Web paths of the core server's services.
inline constexpr const char* kTestServicePath =
    "/corvane/fleetwise/core/RemoteControlLogging/RemoteControlLog.asmx";
inline constexpr const char* kCertificateServicePath =
    "/corvane/fleetwise/core/core.secure/BrokerCertificateRequest.asmx";
inline constexpr const char* kUploadHandlerPath =
    "/incomingdata/postcgi.exe?prefix=brokerreq&suffix=.csr";

// The namespace of both SOAP services, in the body element and in "SOAPAction".
inline constexpr const char* kServiceNamespace = "http://corvane.example/fleetwise/core/";
