// Times and certificate facts for the command line's JSON.
#include "console/json_facts.h"

#include "enrol/key_maker.h"
#include "enrol/machine_status.h"

namespace gw::console {

std::string IsoUtc(std::int64_t secondsSince1970) {
  // The request's creation time has the same fields: "2027-01-31 12:00:00".
  std::string text;
  std::string timestamp;
  enrol::FormatCreationTime(secondsSince1970, text, timestamp);
  text[10] = 'T';
  return text + "Z";
}

nlohmann::json CertificateFacts(const enrol::CertificateCheck& check, std::int64_t now) {
  if (check.verdict == enrol::CertificateVerdict::CertificateUnreadable) {
    return {{"subject", nullptr},   {"issuer", nullptr},    {"sha256", nullptr},
            {"not_before", nullptr}, {"not_after", nullptr}, {"days_left", nullptr},
            {"matches_key", false}};
  }
  return {{"subject", check.subject},
          {"issuer", check.issuer},
          {"sha256", check.fingerprint},
          {"not_before", IsoUtc(check.notBeforeSeconds)},
          {"not_after", IsoUtc(check.notAfterSeconds)},
          {"days_left", enrol::DaysLeft(check, now)},
          {"matches_key", check.keyMatches}};
}

std::string JsonLine(const nlohmann::json& object) {
  // Texts from files (a certificate's subject) may hold bytes that are not UTF-8; they
  // are replaced rather than ending the run.
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace gw::console
