// The wait for the client certificate shown on a terminal's progress line.
#pragma once

#include <string>

#include "console/live_line.h"
#include "enrol/get_certificate.h"

namespace gw::console {

// "waiting for the certificate: check 3 of 30, 270 s left"
std::string CertificateWaitText(const enrol::CertificateWait& wait);

// The observer for a GetCertificate call that shows each step of its wait on `line` and
// ends the line with the wait; none for a null or disabled line. The line must outlive
// the call.
enrol::CertificateWaitObserver ShowCertificateWait(LiveLine* line);

}  // namespace gw::console
