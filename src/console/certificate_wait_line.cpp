// The certificate wait on the terminal's progress line.
#include "console/certificate_wait_line.h"

namespace gw::console {

std::string CertificateWaitText(const enrol::CertificateWait& wait) {
  return "waiting for the certificate: check " + std::to_string(wait.check) + " of " +
         std::to_string(wait.checks) + ", " + std::to_string(wait.secondsLeft) + " s left";
}

enrol::CertificateWaitObserver ShowCertificateWait(LiveLine* line) {
  // A null line is tested before Enabled is called on it; either way the empty observer lets the
  // wait run with nothing shown.
  if (line == nullptr || !line->Enabled()) return {};
  // The lambda holds only the pointer, so the line must outlive every call of the observer.
  return [line](const enrol::CertificateWait& wait) {
    if (wait.ended) {
      // The final report ends the line instead of showing its counts.
      line->End();
    } else {
      line->Show(CertificateWaitText(wait));
    }
  };
}

}  // namespace gw::console
