// The stand-in relay and core server as one object: the test CA, the services and the HTTP
// server, started together and stopped together.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "basic_authorisation.h"
#include "broker_certificate.h"
#include "diagnostic_record.h"
#include "event_log.h"
#include "http_server.h"
#include "misbehaviour.h"
#include "platform/machine_root.h"
#include "platform/socket.h"
#include "service_router.h"
#include "issuing_ca.h"
#include "upload_service.h"

namespace gw::relay {

struct RelayConfig {
  std::string listen = platform::kDefaultRelayAddress;
  std::optional<Credentials> credentials;
  std::string caDir;        // empty: the CA lives in memory only
  std::string agentFolder;  // empty: uploads are taken but nothing is delivered
  int deliveryDelayMs = 0;
  Misbehaviour misbehaviour;
  GatewayIdentity gateway{"127.0.0.1", "gatehouse.example.test"};
  int idleTimeoutMs = 30000;
  std::string tempFolder = DefaultTempFolder();  // for diagnostic records
  int diagDurationMs = 0;  // how long writing one diagnostic record takes (0: no pauses)
  IssueKind issueKind = IssueKind::Valid;  // how the CA issues certificates
  int validDays = kDefaultValidDays;        // how long the certificates valid now last
};

class Relay {
 public:
  // Null with error set when the CA cannot be made or the address not listened on.
  static std::unique_ptr<Relay> Start(const RelayConfig& config, EventLog& log, std::string& error);
  // Stops and waits for every connection and pending delivery.
  ~Relay();

  // The numeric "host:port" listened on.
  const std::string& Address() const { return address_; }

 private:
  Relay() = default;

  // Declared in the order of construction; destruction runs backwards, server first.
  platform::StopEvent stop_;
  std::unique_ptr<IssuingCa> ca_;
  std::unique_ptr<UploadService> uploads_;
  std::unique_ptr<ServiceRouter> router_;
  std::unique_ptr<HttpServer> server_;
  std::string address_;
};

}  // namespace gw::relay
