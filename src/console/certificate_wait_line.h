// The wait for the client certificate shown on a terminal's progress line.
#pragma once

#include <string>

#include "console/live_line.h"
#include "enrol/get_certificate.h"

// "waiting for the certificate: check 3 of 30, 270 s left"
std::string CertificateWaitText(const CertificateWait& wait);

// Shows each step of GetCertificate's wait on `line` and ends the line with the wait; null
// stops showing. The line must outlive its use.
void ShowCertificateWait(LiveLine* line);
