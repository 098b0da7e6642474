// The result line and JSON object of /r.
#include "console/certificate_report.h"

#include <cstdio>

#include "console/json_facts.h"

namespace gw::console {

namespace {

nlohmann::json ResultObject(int result, const std::string& reason, bool renewed,
                            nlohmann::json certificate, const std::string& logPath) {
  // Each key/value pair becomes a field of one JSON object; an empty reason is written as null
  // rather than "".
  return {{"mode", "r"},
          {"result", result},
          {"ok", result == 0},
          {"reason", reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(reason)},
          {"renewed", renewed},
          {"certificate", std::move(certificate)},
          {"log", logPath}};
}

nlohmann::json WithPath(nlohmann::json facts, const std::string& path) {
  facts["path"] = path;
  return facts;
}

}  // namespace

std::string RenewalNotDueReason(const enrol::MachineStatus& status, int days) {
  return "the certificate is valid until " + status.check.notAfter + ", " +
         std::to_string(enrol::DaysLeft(status.check, status.now)) + " days left, more than " +
         std::to_string(days) + ": nothing to do";
}

// Only the low byte is kept: 0x8010002D & 0xFF = 0x2D = 45. A result whose low byte is 0 therefore
// gives exit code 0.
int ExitCodeOf(std::uint32_t result) { return static_cast<int>(result & 0xFF); }

std::string CertificateResultLine(const enrol::CertificateOutcome& outcome,
                                  const std::string& logPath) {
  if (outcome.result == enrol::kCertificateReceived) {
    // The success line carries no reason or log path; subject and expiry are added only when the
    // outcome carries a check.
    std::string line = "gatewright: certificate " + outcome.certificatePath;
    if (outcome.check) {
      line += ", subject " + outcome.check->subject + ", expires " + outcome.check->notAfter;
    }
    return line + "\n";
  }
  char code[48];
  // The 48-byte buffer holds even the longest form, "failed with 255 (0xFFFFFFFF)".
  std::snprintf(code, sizeof code, "failed with %d (0x%08X)", ExitCodeOf(outcome.result),
                static_cast<unsigned>(outcome.result));
  return std::string("gatewright: ") + code + ": " + outcome.reason + "; trace log " + logPath +
         "\n";
}

std::string CertificateResultJson(const enrol::CertificateOutcome& outcome,
                                  const std::string& logPath, std::int64_t now) {
  // The certificate stays JSON null unless the outcome has a check; otherwise it holds that
  // check's facts with the certificate path added.
  nlohmann::json certificate = nullptr;
  if (outcome.check) certificate = WithPath(CertificateFacts(*outcome.check, now), outcome.certificatePath);
  // "ok" comes from the exit code being 0, while "renewed" comes only from the result being
  // kCertificateReceived.
  return JsonLine(ResultObject(ExitCodeOf(outcome.result), outcome.reason,
                               outcome.result == enrol::kCertificateReceived,
                               std::move(certificate), logPath));
}

std::string RenewalNotDueLine(const enrol::MachineStatus& status, int days) {
  return "gatewright: " + RenewalNotDueReason(status, days) + "\n";
}

std::string RenewalNotDueJson(const enrol::MachineStatus& status, int days) {
  // A renewal that is not due reports result 0 with "renewed" false; its certificate facts come
  // from the machine status's check and time.
  return JsonLine(ResultObject(0, RenewalNotDueReason(status, days), false,
                               WithPath(CertificateFacts(status.check, status.now),
                                        status.certificatePath),
                               status.logPath));
}

}  // namespace gw::console
