// The stand-in core's certificate authority: a self-signed RSA CA made at start (or taken
// from --ca-dir, where it is also kept so tests can verify what it issued), which signs
// the agents' PKCS#10 requests.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "enrol/openssl_handles.h"

namespace gw::relay {

inline constexpr const char* kCaCertificateFile = "ca.crt";
inline constexpr const char* kCaKeyFile = "ca.key";
// Issued certificates are valid for a year unless told otherwise.
inline constexpr int kDefaultValidDays = 365;
inline constexpr int kMaxValidDays = 3650;

// How the CA issues: as a core does, or spoilt in one way, so that tests see how the
// client judges a certificate that does not fit its request.
enum class IssueKind {
  Valid,         // valid from an hour ago for the valid days, the request's key and subject
  Expired,       // valid for a year that ended yesterday
  NotYetValid,   // valid from tomorrow
  OtherKey,      // as Valid, for a freshly made key instead of the request's
  OtherSubject,  // as Valid, for the subject "O=Another Device" instead of the request's
};
// "valid", "expired", "not-yet-valid", "other-key", "other-subject"; nullopt otherwise.
std::optional<IssueKind> ParseIssueKind(std::string_view text);

class IssuingCa {
 public:
  // Loads ca.crt and ca.key from folder when both are there, else makes a new CA and,
  // with a folder, stores it there (the key owner-only). Null with error set on failure.
  static std::unique_ptr<IssuingCa> Open(const std::string& folder, std::string& error);

  // Signs the first certificate request PEM block in text (text after it is ignored) and
  // gives the certificate in PEM form. Refuses requests whose own signature is wrong.
  bool Sign(std::string_view requestText, std::string& certificatePem, std::string& error);

  // How every later Sign issues (Valid unless set).
  void SetIssueKind(IssueKind kind);
  // How many days the certificates that are valid now stay valid (kDefaultValidDays
  // unless set).
  void SetValidDays(int days);

 private:
  IssuingCa(enrol::PkeyPtr key, enrol::X509Ptr certificate);

  std::mutex mutex_;
  enrol::PkeyPtr key_;
  enrol::X509Ptr certificate_;
  IssueKind issueKind_ = IssueKind::Valid;
  int validDays_ = kDefaultValidDays;
};

}  // namespace gw::relay
