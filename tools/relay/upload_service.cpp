// The core's upload handler and the delayed delivery of the certificate.
#include "upload_service.h"

#include "file_output.h"

namespace gw::relay {

namespace {
// These are joined under the agent folder, as "<agentFolder>/tbxroot/broker/broker.crt".
constexpr const char* kBrokerFolder = "tbxroot/broker";
constexpr const char* kCertificateName = "broker.crt";
}  // namespace

// Trailing slashes are trimmed but a lone "/" is kept, so "/srv/agent//" becomes "/srv/agent" and
// the paths built later don't double the separator.
UploadService::UploadService(IssuingCa& ca, GatewayIdentity gateway, std::string agentFolder,
                             int deliveryDelayMs, const platform::StopEvent& stop, EventLog& log)
    : ca_(ca),
      gateway_(std::move(gateway)),
      agentFolder_(std::move(agentFolder)),
      deliveryDelayMs_(deliveryDelayMs),
      stop_(stop),
      log_(log) {
  while (agentFolder_.size() > 1 && agentFolder_.back() == '/') agentFolder_.pop_back();
}

UploadService::~UploadService() = default;

std::string UploadService::CertificatePath() const {
  return agentFolder_ + "/" + kBrokerFolder + "/" + kCertificateName;
}

HttpAnswer UploadService::Handle(const HttpRequest& request) {
  // Checked now, so that a client sending garbage hears about it instead of waiting for a
  // certificate that never comes.
  std::string fileText;
  std::string error;
  // The certificate file text is made here, at upload time; a delivery only writes it.
  if (!MakeBrokerCertificate(ca_, gateway_, request.body, fileText, error)) {
    log_.Line("upload refused: " + error);
    return TextAnswer(400, "text/plain", error + "\n");
  }
  if (agentFolder_.empty()) {
    log_.Line("upload taken; no --agent-folder, so no certificate will be delivered");
  } else {
    // The lambda owns the moved text. Each delivery waits on a thread of its own, so for several
    // uploads the last rename to land leaves its file in place.
    deliveries_.Start([this, text = std::move(fileText)] { Deliver(text); });
  }
  return TextAnswer(200, "text/plain", "request taken\n");
}

void UploadService::Deliver(const std::string& fileText) {
  // A true result means stop came before the delay ran out, so the delivery is dropped unwritten.
  if (stop_.WaitFor(deliveryDelayMs_)) {
    log_.Line("delivery dropped: stopping");
  } else if (!MakeFolders(agentFolder_ + "/" + kBrokerFolder) ||
             !WriteFileAtomically(CertificatePath(), fileText, 0644)) {
    log_.Line("delivery failed: could not write " + CertificatePath());
  } else {
    log_.Line("delivered " + CertificatePath());
  }
}

}  // namespace gw::relay
