// The core's upload handler for certificate requests. It takes the request file, and
// after a delay delivers the signed certificate into the agent's folder the way the core's
// other channels would, as "tbxroot/broker/broker.crt".
#pragma once

#include <string>

#include "broker_certificate.h"
#include "event_log.h"
#include "http_message.h"
#include "platform/socket.h"
#include "thread_group.h"

namespace gw::relay {

class UploadService {
 public:
  // An empty agentFolder takes uploads but delivers nothing.
  UploadService(IssuingCa& ca, GatewayIdentity gateway, std::string agentFolder, int deliveryDelayMs,
                const platform::StopEvent& stop, EventLog& log);
  // Deliveries still waiting are dropped once stop has been raised; the rest finish first.
  ~UploadService();
  UploadService(const UploadService&) = delete;
  UploadService& operator=(const UploadService&) = delete;

  // 200 when the body holds a certificate request whose signature verifies, else 400.
  HttpAnswer Handle(const HttpRequest& request);

 private:
  // Where deliveries go.
  std::string CertificatePath() const;
  void Deliver(const std::string& fileText);

  IssuingCa& ca_;
  GatewayIdentity gateway_;
  std::string agentFolder_;
  int deliveryDelayMs_;
  const platform::StopEvent& stop_;
  EventLog& log_;
  ThreadGroup deliveries_;  // last: its threads use everything above
};

}  // namespace gw::relay
