// The report of --status: readable lines, or one JSON object with --json.
#pragma once

#include <string>

#include "enrol/machine_status.h"

namespace gw::console {

// One fact a line ("certificate: present, usable", "  subject: ..."), ending with the
// verdict.
std::string StatusText(const enrol::MachineStatus& status);

// {"usable":..,"problem":..|null,"certificate":{"present":..,..},"request_present":..,
// "key_present":..,"gateway":{..},"core_server":..,"device_id_found":..,
// "log":{"path":..,"writable":..}}
std::string StatusJson(const enrol::MachineStatus& status);

// The exit code of --status: 0 when the certificate is usable, else 1.
int StatusExitCode(const enrol::MachineStatus& status);

}  // namespace gw::console
