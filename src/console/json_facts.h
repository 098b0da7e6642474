// The pieces the JSON objects of the command line share: times in ISO 8601 UTC and the
// facts of a certificate.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "enrol/certificate_check.h"

namespace gw::console {

// "2027-01-31T12:00:00Z".
std::string IsoUtc(std::int64_t secondsSince1970);

// subject, issuer, sha256, not_before, not_after, days_left (at `now`) and matches_key of
// a certificate that was read.
nlohmann::json CertificateFacts(const enrol::CertificateCheck& check, std::int64_t now);

// The object as one line of standard output.
std::string JsonLine(const nlohmann::json& object);

}  // namespace gw::console
