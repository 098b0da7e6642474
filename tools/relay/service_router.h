// Hands each request to the service its path and SOAP operation name, after the checks
// and misbehaviour that apply, and sends the answer.
#pragma once

#include <optional>

#include "basic_authorisation.h"
#include "broker_certificate.h"
#include "event_log.h"
#include "http_connection.h"
#include "http_message.h"
#include "misbehaviour.h"
#include "upload_service.h"

namespace gw::relay {

struct RouterSettings {
  std::optional<Credentials> credentials;  // for the secure path; none: not checked
  Misbehaviour misbehaviour;               // for requests without the header
  GatewayIdentity gateway;
  std::string diagnosticFolder;  // where requested records go; empty: nowhere
  int diagDurationMs = 0;        // the time over which a record's events are spread
};

class ServiceRouter {
 public:
  ServiceRouter(RouterSettings settings, IssuingCa& ca, UploadService& uploads, EventLog& log);

  // Serves one request on the connection.
  AfterAnswer Serve(HttpConnection& connection, const HttpRequest& request);

 private:
  HttpAnswer Route(const HttpRequest& request, const Misbehaviour& mode);

  RouterSettings settings_;
  IssuingCa& ca_;
  UploadService& uploads_;
  EventLog& log_;
};

}  // namespace gw::relay
