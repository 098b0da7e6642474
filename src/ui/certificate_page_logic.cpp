// The certificate request page's logic: its texts, Send and Test.
#include "ui/certificate_page_logic.h"

#include "conntest/connection_test_exchange.h"
#include "enrol/get_certificate.h"
#include "gateway/agent_paths.h"
#include "http/core_services.h"
#include "platform/message_box.h"
#include "ui/gateway_page_logic.h"
#include "ui/resource_ids.h"
#include "ui/resource_table.h"

namespace gw::ui {

namespace {

constexpr int kCredentialSize = 256;  // at most 255 bytes read from each field
constexpr int kNoteSize = 256;
constexpr int kMessageSize = 256;
constexpr int kTestSize = 50;

// Each press copies both fields into these fixed arrays once, and Send and Test pass them on.
// Because GetText cuts at size - 1 bytes, each holds at most 255 bytes and its terminator.
struct Credentials {
  char user[kCredentialSize];
  char password[kCredentialSize];
};

Credentials ReadCredentials(const DialogControls& page) {
  Credentials credentials;
  page.GetText(IDC_USER, credentials.user, kCredentialSize);
  page.GetText(IDC_PASSWORD, credentials.password, kCredentialSize);
  return credentials;
}

}  // namespace

// Only kCertificateReceived and RESULT_BAD_CREDENTIALS get messages of their own. Any other value,
// including the 0 that Send starts from, shows IDS_CERTIFICATE_FAILED.
int CertificateResultMessage(std::uint32_t result) {
  if (result == enrol::kCertificateReceived) return IDS_CERTIFICATE_RECEIVED;
  if (result == enrol::RESULT_BAD_CREDENTIALS) return IDS_CREDENTIALS_REFUSED;
  return IDS_CERTIFICATE_FAILED;
}

// The page, resources, host and settings are kept by reference, so they must outlive this object.
// The settings are read again at each press, so an Update on the gateway page changes the proxy
// that the next Send uses.
CertificatePageLogic::CertificatePageLogic(DialogControls& page,
                                           const shell::ResourceModule& resources,
                                           CertificatePageHost& host,
                                           const gateway::GatewaySettings& settings, int debugFlag,
                                           CertificateRequest getCertificate)
    : page_(page),
      resources_(resources),
      host_(host),
      settings_(settings),
      debugFlag_(debugFlag),
      getCertificate_(std::move(getCertificate)) {}

void CertificatePageLogic::Start() {
  page_.SetText(IDC_GATEWAY, GatewayShown(settings_));
  ShowCertificateNote();
}

// Asks ClientCertificatePresent each time it runs, so the note is checked again after every Send,
// whether or not it succeeded.
void CertificatePageLogic::ShowCertificateNote() {
  char note[kNoteSize];
  LoadResourceString(
      resources_,
      gateway::ClientCertificatePresent() ? IDS_CERTIFICATE_PRESENT : IDS_CERTIFICATE_ABSENT, note,
      kNoteSize);
  page_.SetText(IDC_CERTIFICATE_NOTE, note);
}

void CertificatePageLogic::OnCommand(int id, int code) {
  // Only clicks act. An id matches at most one of the two tests below.
  if (code != BN_CLICKED) return;
  if (id == IDC_SEND) Send();
  if (id == IDC_TEST) Test();
}

void CertificatePageLogic::Send() {
  host_.ShowWaitCursor();
  const Credentials credentials = ReadCredentials(page_);
  enrol::CertificateRequestContext context;
  context.debugFlag = debugFlag_;
  context.proxy = settings_.proxy;
  std::uint32_t result = 0;
  // The work writes `result` through its reference capture. RunBlocking returns only once the work
  // has ended, so reading `result` afterwards sees the request's answer.
  host_.RunBlocking(
      [&] { result = getCertificate_(context, credentials.user, credentials.password); });
  host_.RestoreCursor();

  char caption[kMessageSize];
  char text[kMessageSize];
  LoadResourceString(resources_, IDS_CAPTION, caption, kMessageSize);
  LoadResourceString(resources_, CertificateResultMessage(result), text, kMessageSize);
  platform::ShowInformation(caption, text);
  ShowCertificateNote();
}

void CertificatePageLogic::Test() {
  host_.ShowWaitCursor();
  const Credentials credentials = ReadCredentials(page_);
  // Each press has a test of its own: an earlier one whose answer is still awaited goes
  // on undisturbed.
  auto test = std::make_shared<conntest::ConnectionTest>();
  test->SetSizes(kTestSize, kTestSize);
  test->SetCredentials(credentials.user, credentials.password);
  test->SetDiagnostic(1);
  // Without a user the remote-control log answers; with one, the certificate service.
  test->SetWebPath(credentials.user[0] == '\0' ? http::kTestServicePath
                                               : http::kCertificateServicePath);
  // The cursor is restored before the dialog opens, because RunWorkingDialog does not return until
  // the dialog closes. The test is handed over shared, so the dialog's worker keeps it alive after
  // this method ends.
  host_.RestoreCursor();
  host_.RunWorkingDialog(std::move(test));  // sent off the window's thread; shows how it went
}

}  // namespace gw::ui
