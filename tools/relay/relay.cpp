// The stand-in relay and core server, started and stopped as one.
#include "relay.h"

namespace gw::relay {

// The order is required. The CA comes first because the upload service and the router hold
// references to it, and the router is built before the server whose handler calls it. Each failure
// returns null, and the partial relay is destroyed on the way out.
std::unique_ptr<Relay> Relay::Start(const RelayConfig& config, EventLog& log, std::string& error) {
  std::unique_ptr<Relay> relay(new Relay());
  if (!relay->stop_.Valid()) {
    error = "cannot make the stop event";
    return nullptr;
  }
  relay->ca_ = IssuingCa::Open(config.caDir, error);
  if (!relay->ca_) return nullptr;
  relay->ca_->SetIssueKind(config.issueKind);
  relay->ca_->SetValidDays(config.validDays);
  relay->uploads_ = std::make_unique<UploadService>(*relay->ca_, config.gateway, config.agentFolder,
                                                    config.deliveryDelayMs, relay->stop_, log);
  relay->router_ = std::make_unique<ServiceRouter>(
      RouterSettings{config.credentials, config.misbehaviour, config.gateway, config.tempFolder,
                     config.diagDurationMs},
      *relay->ca_, *relay->uploads_, log);
  ServiceRouter& router = *relay->router_;
  relay->server_ = std::make_unique<HttpServer>(
      [&router](HttpConnection& connection, const HttpRequest& request) {
        return router.Serve(connection, request);
      },
      relay->stop_, log, config.idleTimeoutMs);
  if (!relay->server_->Start(config.listen, relay->address_, error)) return nullptr;
  return relay;
}

// Raising stop_ happens before any member is destroyed, so the server and the upload service are
// already told to stop while their own destructors run.
Relay::~Relay() { stop_.Raise(); }

}  // namespace gw::relay
