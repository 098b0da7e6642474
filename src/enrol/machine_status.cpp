// Gathering what the machine has for the agent's gateway access.
#include "enrol/machine_status.h"

#include "enrol/device_identity.h"
#include "gateway/agent_paths.h"
#include "gateway/gateway_settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/path.h"
#include "shell/trace_log.h"

namespace gw::enrol {

namespace {

constexpr unsigned kServerNameSize = 256;
constexpr unsigned kInventoryIdSize = 256;
// Seconds in a day (24 × 60 × 60); the certificate times are counted in seconds, so day counts
// divide or multiply by this.
constexpr std::int64_t kSecondsPerDay = 86400;

// Any route other than gateway or direct, including a value outside the enumeration, leaves the
// switch and gives "dynamic".
const char* RouteName(gateway::ConnectionRoute route) {
  switch (route) {
    case gateway::ROUTE_GATEWAY:
      return "gateway";
    case gateway::ROUTE_DIRECT:
      return "direct";
    case gateway::ROUTE_DYNAMIC:
      break;
  }
  return "dynamic";
}

// Why a present certificate is not usable now; empty when it is.
std::string Problem(const MachineStatus& status) {
  // The checks run in a fixed order and the first failing one gives the reason, so an expired
  // certificate that also does not match its key is reported as a key mismatch.
  if (!status.certificatePresent) return "no certificate at " + status.certificatePath;
  const CertificateCheck& check = status.check;
  if (check.verdict == CertificateVerdict::CertificateUnreadable) {
    return "the certificate file cannot be read";
  }
  if (check.verdict == CertificateVerdict::KeyUnreadable) {
    return "the key file is missing or cannot be read with the device's passphrase";
  }
  if (!check.keyMatches) return "the certificate does not belong to the key";
  // Validity runs from notBeforeSeconds inclusive to notAfterSeconds exclusive: now equal to
  // notAfterSeconds already counts as expired.
  if (status.now < check.notBeforeSeconds) return "not yet valid, valid from " + check.notBefore;
  if (status.now >= check.notAfterSeconds) return "expired on " + check.notAfter;
  return {};
}

}  // namespace

std::int64_t DaysLeft(const CertificateCheck& check, std::int64_t now) {
  const std::int64_t left = check.notAfterSeconds - now;
  // C++ division truncates toward zero, so the negative side rounds the magnitude up before
  // negating, giving a floor. For example, 86399 seconds left gives 0, -1 gives -1, -86400 gives
  // -1 and -86401 gives -2.
  return left >= 0 ? left / kSecondsPerDay : -((-left + kSecondsPerDay - 1) / kSecondsPerDay);
}

bool CertificateGoodFor(const MachineStatus& status, int days) {
  // The widening happens before the multiply so a large `days` cannot overflow int. The comparison
  // is strict: with days 30 and exactly 30 × 86400 seconds left, the result is false.
  return status.usable &&
         status.check.notAfterSeconds - status.now > static_cast<std::int64_t>(days) * kSecondsPerDay;
}

MachineStatus GatherMachineStatus() {
  MachineStatus status;
  // One instant is taken first so Problem, DaysLeft and CertificateGoodFor all judge against the
  // same time.
  status.now = platform::SecondsSince1970();
  char agentFolder[platform::kPathSize] = {};
  // The result is ignored; the zeroed buffer, or GetAgentFolder clearing it, leaves an empty
  // folder when none is found.
  gateway::GetAgentFolder(agentFolder, sizeof agentFolder);
  // The paths GetBrokerFilePaths gives, without its making of the folder.
  status.certificatePath = platform::JoinPath(
      agentFolder, std::string(gateway::kBrokerFolder) + gateway::kBrokerCertName);
  const std::string keyPath = platform::JoinPath(agentFolder, gateway::kBrokerKeyFile);
  const std::string requestPath = platform::JoinPath(agentFolder, gateway::kBrokerRequestFile);
  status.certificatePresent = platform::PathExists(status.certificatePath.c_str());
  status.keyPresent = platform::PathExists(keyPath.c_str());
  status.requestPresent = platform::PathExists(requestPath.c_str());
  // Without a certificate `check` keeps its defaults; Problem reports the missing file before
  // reading it.
  if (status.certificatePresent) {
    status.check =
        CheckAgentCertificate(status.certificatePath.c_str(), keyPath.c_str(), requestPath.c_str());
  }

  const gateway::GatewaySettings& settings = gateway::LoadGatewaySettings();
  status.gateway = GatewayFacts{settings.hostName, settings.ipAddress, settings.proxy,
                                RouteName(settings.route)};
  char coreServer[kServerNameSize] = {};
  gateway::GetCoreServerName(coreServer, sizeof coreServer);
  status.coreServer = coreServer;
  char inventoryId[kInventoryIdSize] = {};
  // Only success is kept; the id itself is dropped with the local buffer.
  status.deviceIdFound = GetInventoryId(inventoryId, sizeof inventoryId) == 0;

  status.logPath = shell::TraceLog::Process().GetPath();
  // The log was written to at the start of this run, so opening it for appending adds
  // nothing new to the machine.
  status.logWritable = platform::File::Open(status.logPath.c_str(), platform::FileMode::Append) != nullptr;

  // This must come last: Problem reads the path, presence, check and `now` set above, and `usable`
  // is derived from its empty text.
  status.problem = Problem(status);
  status.usable = status.problem.empty();
  return status;
}

}  // namespace gw::enrol
