// What the certificate request page does: shows the gateway and the certificate note,
// requests a certificate (Send) and starts the connection test (Test).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "enrol/get_certificate.h"
#include "gateway/gateway_settings.h"
#include "ui/dialog_controls.h"

namespace gw::conntest {
class ConnectionTest;
}  // namespace gw::conntest
namespace gw::shell {
class ResourceModule;
}  // namespace gw::shell

namespace gw::ui {

// What the page needs of the window around it.
class CertificatePageHost {
 public:
  virtual ~CertificatePageHost() = default;
  virtual void ShowWaitCursor() = 0;
  virtual void RestoreCursor() = 0;
  // Runs `work` to its end while the window refuses input but keeps painting.
  virtual void RunBlocking(const std::function<void()>& work) = 0;
  // Opens the Working dialog over the page for `test` (set up, not yet sent: the dialog's
  // worker sends it) and returns when the dialog was closed.
  virtual void RunWorkingDialog(std::shared_ptr<conntest::ConnectionTest> test) = 0;
};

// GetCertificate, or a stand-in of a test.
using CertificateRequest = std::function<std::uint32_t(
    const enrol::CertificateRequestContext& context, const char* user, const char* password)>;

class CertificatePageLogic {
 public:
  // `settings` are the gateway settings the window shows (their proxy as Send is pressed
  // goes with the request); `debugFlag` is the option d of the command line.
  CertificatePageLogic(DialogControls& page, const shell::ResourceModule& resources,
                       CertificatePageHost& host, const gateway::GatewaySettings& settings,
                       int debugFlag, CertificateRequest getCertificate);

  // Shows the gateway and the certificate note.
  void Start();
  void OnCommand(int id, int code);

 private:
  void ShowCertificateNote();
  void Send();
  void Test();

  DialogControls& page_;
  const shell::ResourceModule& resources_;
  CertificatePageHost& host_;
  const gateway::GatewaySettings& settings_;
  int debugFlag_;
  CertificateRequest getCertificate_;
};

// The message string for a result of GetCertificate.
int CertificateResultMessage(std::uint32_t result);

}  // namespace gw::ui
