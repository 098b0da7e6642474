// The certificate wait on the terminal's progress line.
#include "console/certificate_wait_line.h"

std::string CertificateWaitText(const CertificateWait& wait) {
  return "waiting for the certificate: check " + std::to_string(wait.check) + " of " +
         std::to_string(wait.checks) + ", " + std::to_string(wait.secondsLeft) + " s left";
}

void ShowCertificateWait(LiveLine* line) {
  if (line == nullptr || !line->Enabled()) {
    SetCertificateWaitObserver(nullptr);
    return;
  }
  SetCertificateWaitObserver([line](const CertificateWait& wait) {
    if (wait.ended) {
      line->End();
    } else {
      line->Show(CertificateWaitText(wait));
    }
  });
}
