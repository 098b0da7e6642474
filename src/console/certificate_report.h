// What /r tells at its end: one line on standard error for a person or a log, or one JSON
// object on standard output with --json.
#pragma once

#include <cstdint>
#include <string>

#include "enrol/get_certificate.h"
#include "enrol/machine_status.h"

namespace gw::console {

// The process's exit code for a result (the system keeps the low byte: 0x8010002D is 45).
int ExitCodeOf(std::uint32_t result);

// "gatewright: certificate <path>, subject ..., expires ..." on success; else
// "gatewright: failed with 45 (0x8010002D): <reason>; trace log <path>".
std::string CertificateResultLine(const enrol::CertificateOutcome& outcome,
                                  const std::string& logPath);

// {"mode":"r","result":..,"ok":..,"reason":..|null,"renewed":true,"certificate":{..}|null,
// "log":".."}.
std::string CertificateResultJson(const enrol::CertificateOutcome& outcome,
                                  const std::string& logPath, std::int64_t now);

// --renew-within found nothing to do: why, in words; the line; and the JSON object with
// "renewed" false.
std::string RenewalNotDueReason(const enrol::MachineStatus& status, int days);
std::string RenewalNotDueLine(const enrol::MachineStatus& status, int days);
std::string RenewalNotDueJson(const enrol::MachineStatus& status, int days);

}  // namespace gw::console
