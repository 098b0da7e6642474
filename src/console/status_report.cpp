// The --status report.
#include "console/status_report.h"

#include "console/json_facts.h"

namespace gw::console {

namespace {

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// For text output an empty value reads "(none)"; TextOrNull below gives null for the same case in
// JSON.
std::string OrNone(const std::string& text) { return text.empty() ? "(none)" : text; }

nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace

std::string StatusText(const enrol::MachineStatus& status) {
  // The path is always shown, with "(missing)" after it when there is no certificate file.
  std::string text = "certificate: " + status.certificatePath +
                     (status.certificatePresent ? "" : " (missing)") + "\n";
  const enrol::CertificateCheck& check = status.check;
  // The certificate's fact lines appear only for a present, readable file; otherwise the check is
  // not looked at.
  if (status.certificatePresent &&
      check.verdict != enrol::CertificateVerdict::CertificateUnreadable) {
    text += "  subject: " + check.subject + "\n";
    text += "  issuer: " + check.issuer + "\n";
    text += "  SHA-256: " + check.fingerprint + "\n";
    // Days left are counted at status.now, the same moment the JSON form uses.
    text += "  valid: " + check.notBefore + " to " + check.notAfter + " (" +
            std::to_string(enrol::DaysLeft(check, status.now)) + " days left)\n";
    text += std::string("  matches the key: ") + YesNo(check.keyMatches) + "\n";
  }
  text += std::string("request file present: ") + YesNo(status.requestPresent) + "\n";
  text += std::string("key file present: ") + YesNo(status.keyPresent) + "\n";
  text += "gateway host: " + OrNone(status.gateway.host) + "\n";
  text += "gateway address: " + OrNone(status.gateway.ipAddress) + "\n";
  text += "proxy: " + OrNone(status.gateway.proxy) + "\n";
  // The route is printed as it is, without "(none)", and likewise is never null in the JSON.
  text += "route: " + status.gateway.route + "\n";
  text += "core server: " + OrNone(status.coreServer) + "\n";
  text += std::string("device id found: ") + YesNo(status.deviceIdFound) + "\n";
  text += "trace log: " + status.logPath + (status.logWritable ? "" : " (not writable)") + "\n";
  // The problem text is shown only with "no"; a usable status prints no problem.
  text += status.usable ? std::string("usable: yes\n") : "usable: no, " + status.problem + "\n";
  return text;
}

std::string StatusJson(const enrol::MachineStatus& status) {
  // A missing certificate has the facts of an unreadable one: none.
  nlohmann::json certificate = CertificateFacts(
      status.certificatePresent ? status.check : enrol::CertificateCheck{}, status.now);
  // "present" and "path" are added to whatever CertificateFacts returned, so they appear both
  // beside the facts and beside the nulls.
  certificate["present"] = status.certificatePresent;
  certificate["path"] = status.certificatePath;
  const nlohmann::json object = {
      {"usable", status.usable},
      {"problem", TextOrNull(status.problem)},
      {"certificate", certificate},
      {"request_present", status.requestPresent},
      {"key_present", status.keyPresent},
      {"gateway",
       {{"host", TextOrNull(status.gateway.host)},
        {"ipaddress", TextOrNull(status.gateway.ipAddress)},
        {"proxy", TextOrNull(status.gateway.proxy)},
        {"route", status.gateway.route}}},
      {"core_server", TextOrNull(status.coreServer)},
      {"device_id_found", status.deviceIdFound},
      {"log", {{"path", status.logPath}, {"writable", status.logWritable}}}};
  return JsonLine(object);
}

// Only usable decides the code; a missing request or key file or an unwritable log does not change
// it by itself.
int StatusExitCode(const enrol::MachineStatus& status) { return status.usable ? 0 : 1; }

}  // namespace gw::console
