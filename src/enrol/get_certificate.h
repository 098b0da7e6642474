// Certificate enrolment: the whole road from a new key pair to the client certificate.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "enrol/certificate_check.h"
#include "enrol/certificate_result.h"

namespace gw::enrol {

// The client certificate file is looked for this many times, with a pause after each
// check that does not find it: 300 seconds in all.
inline constexpr int kCertificateChecks = 30;
inline constexpr unsigned kCertificateCheckPauseMs = 10000;

// What one retrieval came to, for a caller that shows it (the command line's result line).
struct CertificateOutcome {
  std::uint32_t result = RESULT_NOT_RECEIVED;
  std::string reason;           // the failure in words; empty on success
  std::string certificatePath;  // where the client certificate is awaited
  std::optional<CertificateCheck> check;  // the arrived certificate's, when one arrived
};

// Leaves the agent's files as a failed GetCertificate does (the key and request files
// removed), for a request that the user abandoned while it still ran.
void AbandonCertificateRequest();

// What GetCertificate does for each pause between two checks. The default sleeps for the
// given time; tests pass their own, so that the whole wait runs without real time passing.
using CertificatePause = std::function<void(unsigned milliseconds)>;

// How an arrived certificate is checked against the new key and request; the default is
// CheckAgentCertificate. Tests pass their own to stand for a certificate issued for the
// key they never see.
using CertificateInspection = std::function<CertificateCheck(
    const char* certificatePath, const char* keyPath, const char* requestPath)>;

// Where the wait for the certificate file stands: after each check that did not find it
// (`check` counts from 1; `secondsLeft` is what the wait has left after the pause that
// follows), and once more with `ended` set when the wait is over, found or not.
struct CertificateWait {
  int check = 0;
  int checks = kCertificateChecks;
  unsigned secondsLeft = 0;
  bool ended = false;
};
// Told of the wait (the terminal's progress line); it changes nothing of it.
using CertificateWaitObserver = std::function<void(const CertificateWait& wait)>;

// What a request that fails does with the earlier request, key and certificate files that
// making it moved aside ("broker.crt.N" and so on): leaves them there, as /r and Send do,
// or moves them back, so that a renewal that failed leaves the agent the certificate it
// had (the result stays the failure's, the reason says the earlier certificate was kept).
enum class EarlierFiles { LeftAside, RestoredOnFailure };

// What the caller of one certificate request hands it: what the command line and the
// gateway settings chose, and the hooks of this one call. An empty hook is the default.
struct CertificateRequestContext {
  int debugFlag = 0;   // the option d: no upload, the SOAP request at once
  std::string proxy;   // for the upload: "address:port", or empty to connect directly
  CertificatePause pause;                // empty: sleeps
  CertificateInspection inspection;      // empty: CheckAgentCertificate
  CertificateWaitObserver waitObserver;  // empty: nobody is told
  EarlierFiles earlierFiles = EarlierFiles::LeftAside;  // a renewal restores them on failure
};

// Makes the key and request, submits it and waits for the client certificate.
// `user` and `password` may be null (the command line passes none). A certificate that
// arrives but cannot be read or does not belong to the new key is no success:
// RESULT_NOT_RECEIVED. Every failure leaves its reason in the trace log.
std::uint32_t GetCertificate(const CertificateRequestContext& context, const char* user,
                             const char* password);

// GetCertificate, telling what it came to.
CertificateOutcome RetrieveCertificate(const CertificateRequestContext& context, const char* user,
                                       const char* password);

}  // namespace gw::enrol
